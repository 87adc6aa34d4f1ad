; The installer a Windows user downloads: Кадрилон for the current user only, no administrator
; rights. It puts the program and its uninstaller into the user's own programs folder, one shortcut
; into the user's Start menu, and one entry into the list of installed apps; nothing else.
;
; tools/release runs this with makensis -INPUTCHARSET UTF8 and these definitions:
;   VERSION  x.y.z, from project() in the top CMakeLists.txt
;   EXE      the built ProjectKDL2.exe
;   ICON     the program's icon (resources/MAINICON.ico)
;   OUTFILE  where the installer goes

!ifndef VERSION | EXE | ICON | OUTFILE
  !error "tools/release makes the installer: it defines VERSION, EXE, ICON and OUTFILE"
!endif

Unicode true
; The program is x86-64 only, so a 64-bit installer loses nobody, and it runs where the program runs.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel user

!define PRODUCT "Кадрилон"
; The program's error boxes are captioned with its file name, so it keeps the name it is built with.
!define PROGRAM "ProjectKDL2.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kadrilon"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; The per-user counterpart of Program Files (FOLDERID_UserProgramFiles), writable without elevation.
InstallDir "$LOCALAPPDATA\Programs\Kadrilon"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка программы ${PRODUCT} ${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "${PRODUCT}"

!include MUI2.nsh
!include FileFunc.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

; MUI's own welcome asks to close other programs so that system files can be replaced: not so here.
!define MUI_WELCOMEPAGE_TEXT "Кадрилон будет установлен только для вас, в вашу папку программ: права \
администратора не нужны.$\r$\n$\r$\nВ меню «Пуск» появится ярлык «Кадрилон». Снимки, сделанные \
программой, запущенной этим ярлыком, сохраняются в папку «Изображения».$\r$\n$\r$\nНажмите кнопку \
«Далее» для продолжения."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  ; Per-user: $SMPROGRAMS is this user's Start menu, whoever starts the installer.
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM}" "${EXE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The program saves its pictures into its current folder, and its own folder is no place for
  ; them: started from the Start menu, it works in the user's Pictures folder. SetOutPath gives the
  ; shortcut its working folder.
  SetOutPath "$PICTURES"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0 SW_SHOWNORMAL "" \
    "Снимки экрана в папку «Изображения»"

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what the installer put there, file by file: the pictures in the Pictures folder are the
; user's, and a folder that still holds something of theirs is left standing.
Section "Uninstall"
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
