// The About window: name, version and year at the top, the three hints with the tray button's
// picture, the maker's logo in the middle, "По заказу" and the customer's name at the bottom
// between two black squares. Label4's text is the customer's site name, set by TForm6.
object Form6: TForm6
  Caption = 'О программе'
  ClientWidth = 348
  ClientHeight = 560
  Color = clWindowText
  Font.Name = 'Tahoma'
  Font.Height = -11
  Font.Color = clWindowText
  object Label1: TLabel
    Left = 120
    Top = 16
    Width = 94
    Height = 16
    Caption = 'Кадрилон 2.0'
    Font.Name = 'Tahoma'
    Font.Height = -13
    Font.Color = clHighlight
  end
  object Label2: TLabel
    Left = 152
    Top = 38
    Width = 28
    Height = 16
    Caption = '2012'
    Font.Name = 'Tahoma'
    Font.Height = -13
    Font.Color = clHighlight
  end
  object Image1: TImage
    Left = 71
    Top = 208
    Width = 185
    Height = 161
    Cursor = crHandPoint
    Picture = 'LOGO'
    AccessibleName = 'Страница разработчика'
    AccessibleRole = arLink
    OnClick = Image1Click
  end
  object Label3: TLabel
    Left = 135
    Top = 399
    Width = 57
    Height = 16
    Caption = 'По заказу'
    Font.Name = 'Tahoma'
    Font.Height = -13
    Font.Color = clHighlight
  end
  object Label4: TLabel
    Left = 103
    Top = 456
    Width = 119
    Height = 30
    Cursor = crHandPoint
    Font.Name = 'Tahoma'
    Font.Height = -25
    Font.Color = clHighlight
    AccessibleRole = arLink
    OnClick = Label4Click
  end
  object Image2: TImage
    Left = -35
    Top = 399
    Width = 113
    Height = 105
    Picture = 'SQUARE'
  end
  object Image3: TImage
    Left = 255
    Top = 417
    Width = 105
    Height = 105
    Picture = 'SQUARE'
  end
  object Label5: TLabel
    Left = 8
    Top = 68
    Width = 233
    Height = 16
    Caption = 'Чтобы сделать скриншот, нажмите F12'
    Font.Name = 'Tahoma'
    Font.Height = -13
    Font.Color = clHighlight
  end
  object Label6: TLabel
    Left = 8
    Top = 90
    Width = 339
    Height = 16
    Caption = 'Не волнуйтесь, окно KDL на скриншоте не отобразиться.'
    Font.Name = 'Tahoma'
    Font.Height = -13
    Font.Color = clHighlight
  end
  object Label7: TLabel
    Left = 8
    Top = 112
    Width = 319
    Height = 16
    Caption = 'Если не используете программу, то можете свернуть '
    Font.Name = 'Tahoma'
    Font.Height = -13
    Font.Color = clHighlight
  end
  object Label8: TLabel
    Left = 8
    Top = 134
    Width = 196
    Height = 16
    Caption = 'в трею по нажатию этой кнопки:'
    Font.Name = 'Tahoma'
    Font.Height = -13
    Font.Color = clHighlight
  end
  object Image5: TImage
    Left = 210
    Top = 134
    Width = 46
    Height = 41
    Picture = 'TRAY'
    AccessibleName = 'Свернуть в трей'
  end
end
