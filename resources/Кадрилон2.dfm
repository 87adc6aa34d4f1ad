// The main window: the banner and the tray and About buttons at the top, the immediate capture's
// row, the blue separator line, the delayed capture's row.
object Form2: TForm2
  Caption = 'Кадрилон'
  ClientWidth = 345
  ClientHeight = 176
  Color = clWindowText
  Font.Name = 'Tahoma'
  Font.Height = -11
  Font.Color = clHighlight
  Icon = 'SMALLCAMERA'
  OnCreate = FormCreate
  OnKeyDown = FormKeyDown
  object Image2: TImage
    Left = 327
    Top = 305
    Width = 0
    Height = 0
    Visible = False
  end
  object Image4: TImage
    Left = 260
    Top = 8
    Width = 38
    Height = 33
    Cursor = crHandPoint
    Picture = 'TRAY'
    AccessibleName = 'Свернуть в трей'
    OnClick = Image4Click
  end
  object Image1: TImage
    Left = 304
    Top = 8
    Width = 41
    Height = 33
    Cursor = crHandPoint
    Picture = 'ABOUT'
    AccessibleName = 'О программе'
    OnClick = Image1Click
  end
  object Label2: TLabel
    Left = 485
    Top = 50
    Width = 31
    Height = 13
    Visible = False
    Caption = 'Label2'
  end
  object Image3: TImage
    Left = -2
    Top = -1
    Width = 150
    Height = 65
    Picture = 'BANNER'
    AccessibleName = 'Кадрилон'
  end
  object Label1: TLabel
    Left = 8
    Top = 80
    Width = 134
    Height = 13
    Caption = 'Сделать просто скриншот'
    Font.Name = 'Tahoma'
    Font.Height = -11
    Font.Color = clHighlight
  end
  object Label4: TLabel
    Left = 158
    Top = 72
    Width = 113
    Height = 23
    Cursor = crHandPoint
    Caption = 'ВЫПОЛНИТЬ'
    Font.Name = 'Tahoma'
    Font.Height = -19
    Font.Color = clHighlight
    OnClick = Label4Click
  end
  object Image5: TImage
    Left = -73
    Top = 99
    Width = 458
    Height = 94
    Picture = 'STRIP'
  end
  object Label3: TLabel
    Left = 8
    Top = 120
    Width = 88
    Height = 13
    Caption = 'Скриншот спустя'
  end
  object Label5: TLabel
    Left = 133
    Top = 120
    Width = 44
    Height = 13
    Caption = 'секунды'
  end
  object Label6: TLabel
    Left = 190
    Top = 115
    Width = 113
    Height = 23
    Caption = 'ВЫПОЛНИТЬ'
    Font.Name = 'Tahoma'
    Font.Height = -19
    Font.Color = clHighlight
    OnClick = Label6Click
  end
  object Edit1: TEdit
    Left = 102
    Top = 117
    Width = 25
    Height = 21
    Color = clNone
    TabOrder = 0
    OnKeyDown = Edit1KeyDown
  end
  object TrayIcon1: TTrayIcon
    Visible = False
    OnClick = TrayIcon1Click
    OnShellRefused = TrayIcon1ShellRefused
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 500
    OnTimer = Timer1Timer
  end
  object Timer2: TTimer
    Enabled = False
    OnTimer = Timer2Timer
  end
end
