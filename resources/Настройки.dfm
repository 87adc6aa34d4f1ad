// The settings window: created hidden, never shown.
object Form5: TForm5
  Caption = 'Настройки'
  ClientWidth = 240
  ClientHeight = 120
  Font.Name = 'Tahoma'
  Font.Height = -11
  object Label1: TLabel
    Left = 16
    Top = 19
    Caption = 'Высота'
  end
  object Edit1: TEdit
    Left = 96
    Top = 16
    Width = 121
    Height = 21
    TabOrder = 0
  end
  object Label2: TLabel
    Left = 16
    Top = 51
    Caption = 'Ширина'
  end
  object Edit2: TEdit
    Left = 96
    Top = 48
    Width = 121
    Height = 21
    TabOrder = 1
  end
  object Button1: TButton
    Left = 96
    Top = 82
    Width = 75
    Height = 25
    Caption = 'Сохранить'
    TabOrder = 2
  end
end
