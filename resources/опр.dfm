// The About window.
object Form6: TForm6
  Caption = 'О программе'
  ClientWidth = 348
  ClientHeight = 560
  Color = clWindowText
  Font.Name = 'Tahoma'
  Font.Height = -11
  Font.Color = clWindowText
end
