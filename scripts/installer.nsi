; The Windows setup program: Parvolux for every user of the machine.
; Made by scripts/package.sh, which passes:
;   FORM       win32 or win64
;   PROGRAM    the release program file
;   FILETYPES  Data/filetypes.cfg
;   ICON       the program's icon
;   OUTDIR     where the setup program goes
; The version is the program's own, read from its resources.

!if "${FORM}" == "win64"
  Target amd64-unicode
  !define SUFFIX "-win64"
  !define PROGRAM_FILES "$PROGRAMFILES64"
!else
  Unicode true
  !define SUFFIX ""
  !define PROGRAM_FILES "$PROGRAMFILES"
!endif

!getdllversion "${PROGRAM}" PVL_VERSION_
!define VERSION "${PVL_VERSION_1}.${PVL_VERSION_2}.${PVL_VERSION_3}.${PVL_VERSION_4}"

!define MAKER "Kestrel Forge"
!define PRODUCT "Parvolux"
; The machine-wide key the program's system check reads "InstallPath" from, and its settings
; key under each user's own.
!define PRODUCT_KEY "Software\${MAKER}\${PRODUCT}"
!define MACHINE_KEY "${PRODUCT_KEY}\1.0"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define DEFAULT_DIR "${PROGRAM_FILES}\${MAKER}\${PRODUCT}"
; The player's main window.
!define PLAYER_CLASS "QRV-604519-LT"
; The per-user choice of the program that opens a type, as the player's shell page writes it.
!define FILE_EXTS_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts"
!define APPLICATION "Parvolux.exe"

Name "${PRODUCT}"
OutFile "${OUTDIR}/${PRODUCT}-${VERSION}${SUFFIX}-setup.exe"
InstallDir "${DEFAULT_DIR}"
RequestExecutionLevel admin
ManifestSupportedOS all
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${MAKER}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!insertmacro un.GetOptions

Var RemoveAll

; Both halves: administrator's rights, the shared shell folders, the program's registry view.
!macro START_UP
  SetShellVarContext all
  !if "${FORM}" == "win64"
    SetRegView 64
  !endif
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is set up for every user of this computer: an administrator must run this program." /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
!macroend

; A running player holds its program file: it is asked to close (by the user's leave) before
; anything is replaced or removed; one that stays open stops the setup with nothing changed.
!macro CLOSE_PLAYER un
Function ${un}ClosePlayer
  StrCpy $R1 0  ; asked
again:
  ${For} $R0 1 40
    FindWindow $0 "${PLAYER_CLASS}"
    StrCpy $1 1
    ${If} ${FileExists} "$INSTDIR\${APPLICATION}"
      ClearErrors
      FileOpen $2 "$INSTDIR\${APPLICATION}" a
      ${If} ${Errors}
        StrCpy $1 0
      ${Else}
        FileClose $2
      ${EndIf}
    ${EndIf}
    ${If} $0 == 0
    ${AndIf} $1 == 1
      Return
    ${EndIf}
    ${If} $0 != 0
    ${AndIf} $R1 == 0
      MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running, and it must be closed first.$\r$\n$\r$\nChoose OK to close it now, or Cancel to stop." /SD IDOK IDOK close
      SetErrorLevel 2
      Quit
    close:
      StrCpy $R1 1
      SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    ${EndIf}
    Sleep 500
  ${Next}
  MessageBox MB_RETRYCANCEL|MB_ICONSTOP "${PRODUCT} is still running, and it must be closed first.$\r$\n$\r$\nClose it, then choose Retry; or choose Cancel to stop." /SD IDCANCEL IDRETRY again
  SetErrorLevel 2
  Quit
FunctionEnd
!macroend
!insertmacro CLOSE_PLAYER ""
!insertmacro CLOSE_PLAYER "un."

; $0: the folder with a single trailing separator.
!macro WITH_SEPARATOR folder
  StrCpy $0 "${folder}"
  StrCpy $1 $0 "" -1
  ${If} $1 != "\"
    StrCpy $0 "$0\"
  ${EndIf}
!macroend

; Every user may change what is in the folder: the movie memory and the play lists are written
; there by whoever plays.
!macro GRANT_USERS folder
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "D:(A;OICI;0x1301bf;;;BU)", i 1, *p .r1, p 0) i .r0'
  ${If} $0 <> 0
    System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r2, *p .r3, *i .r4) i .r0'
    ${If} $0 <> 0
      ; SE_FILE_OBJECT; DACL_SECURITY_INFORMATION and UNPROTECTED_DACL_SECURITY_INFORMATION:
      ; the folder keeps what it inherits.
      System::Call 'advapi32::SetNamedSecurityInfoW(w "${folder}", i 1, i 0x20000004, p 0, p 0, p r3, p 0) i .r0'
      ${If} $0 <> 0
        DetailPrint "Could not let every user write to ${folder} (error $0)"
      ${EndIf}
    ${EndIf}
    System::Call 'kernel32::LocalFree(p r1)'
  ${EndIf}
!macroend

Function .onInit
  !insertmacro START_UP
  ; Over an existing installation the folder page offers its folder; /D= still decides.
  ${If} $INSTDIR == "${DEFAULT_DIR}"
    ReadRegStr $0 HKLM "${MACHINE_KEY}" "InstallPath"
    StrCpy $1 $0 "" -1
    ${If} $1 == "\"
      StrCpy $0 $0 -1
    ${EndIf}
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\${APPLICATION}"
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  Call ClosePlayer
  ; The movie memory (MediaID) and the user's settings stay as they are.
  SetOutPath "$INSTDIR"
  File "/oname=${APPLICATION}" "${PROGRAM}"
  SetOutPath "$INSTDIR\Data"
  File "/oname=FileTypes.cfg" "${FILETYPES}"
  CreateDirectory "$INSTDIR\MediaID"
  !insertmacro GRANT_USERS "$INSTDIR\MediaID"
  !insertmacro GRANT_USERS "$INSTDIR\Data"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  !insertmacro WITH_SEPARATOR "$INSTDIR"
  WriteRegStr HKLM "${MACHINE_KEY}" "InstallPath" "$0"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${APPLICATION}" "" "$INSTDIR\${APPLICATION}" 0

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APPLICATION},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The file types the player's shell page lists (the first line of its file-types file: the
; "*.ext" patterns after the bar) lose the choice of the player, as unticking them there does:
; only where the choice is still the player's.
Function un.UndoAssociations
  StrCpy $R5 0  ; changed
  ClearErrors
  FileOpen $0 "$INSTDIR\Data\FileTypes.cfg" r
  ${If} ${Errors}
    Return
  ${EndIf}
  FileRead $0 $R0
  FileClose $0
  StrLen $R1 $R0
  StrCpy $R2 0
  ${Do}
    ${If} $R2 >= $R1
      Return
    ${EndIf}
    StrCpy $1 $R0 1 $R2
    IntOp $R2 $R2 + 1
  ${LoopUntil} $1 == "|"
  StrCpy $R3 ""  ; the pattern being read
  ${Do}
    StrCpy $1 $R0 1 $R2
    IntOp $R2 $R2 + 1
    ${If} $1 == ";"
    ${OrIf} $R2 > $R1
      ; The pattern, trimmed of blanks and line ends.
      ${Do}
        StrCpy $2 $R3 1
        ${If} $2 == " "
        ${OrIf} $2 == "$\t"
          StrCpy $R3 $R3 "" 1
        ${Else}
          ${Break}
        ${EndIf}
      ${Loop}
      ${Do}
        StrCpy $2 $R3 "" -1
        ${If} $2 == " "
        ${OrIf} $2 == "$\t"
        ${OrIf} $2 == "$\r"
        ${OrIf} $2 == "$\n"
          StrCpy $R3 $R3 -1
        ${Else}
          ${Break}
        ${EndIf}
      ${Loop}
      StrCpy $2 $R3 2
      StrCpy $3 $R3 "" 2
      ${If} $2 == "*."
      ${AndIf} $3 != ""
        ; No wildcards in an extension.
        StrLen $4 $3
        StrCpy $5 0
        StrCpy $6 1
        ${DoWhile} $5 < $4
          StrCpy $7 $3 1 $5
          ${If} $7 == "*"
          ${OrIf} $7 == "?"
            StrCpy $6 0
          ${EndIf}
          IntOp $5 $5 + 1
        ${Loop}
        ${If} $6 == 1
          ClearErrors
          ReadRegStr $7 HKCU "${FILE_EXTS_KEY}\.$3" "Application"
          ${IfNot} ${Errors}
          ${AndIf} $7 S== "${APPLICATION}"
            DeleteRegValue HKCU "${FILE_EXTS_KEY}\.$3" "Application"
            StrCpy $R5 1
          ${EndIf}
        ${EndIf}
      ${EndIf}
      StrCpy $R3 ""
      ${If} $R2 > $R1
        ${Break}
      ${EndIf}
    ${Else}
      StrCpy $R3 "$R3$1"
    ${EndIf}
  ${Loop}
  ${If} $R5 == 1
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 42 "STR:WindowMetrics" /TIMEOUT=10000
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro START_UP
FunctionEnd

; /S keeps the movie memory, the play lists and the settings; /REMOVEALL removes them too
; without asking.
Section "Uninstall"
  Call un.ClosePlayer
  StrCpy $RemoveAll 0
  ${GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/REMOVEALL" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveAll 1
  ${Else}
    MessageBox MB_YESNO|MB_ICONQUESTION "Keep your movie memory (where each movie was left, its bookmarks), your play lists and your ${PRODUCT} settings?$\r$\n$\r$\nChoose Yes to keep them for a later installation, or No to remove them too." /SD IDYES IDYES keep
    StrCpy $RemoveAll 1
  keep:
  ${EndIf}

  Call un.UndoAssociations
  Delete "$INSTDIR\${APPLICATION}"
  ; Data holds the program's file types and the user's play lists (LastPlayed.pls,
  ; favorits.pls): the lists are kept with the movie memory and the settings.
  Delete "$INSTDIR\Data\FileTypes.cfg"
  ${If} $RemoveAll == 1
    RMDir /r "$INSTDIR\Data"
  ${Else}
    RMDir "$INSTDIR\Data"
  ${EndIf}
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKLM "${PRODUCT_KEY}"
  DeleteRegKey /ifempty HKLM "Software\${MAKER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} $RemoveAll == 1
    RMDir /r "$INSTDIR\MediaID"
    DeleteRegKey HKCU "${PRODUCT_KEY}"
    DeleteRegKey /ifempty HKCU "Software\${MAKER}"
  ${EndIf}
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The maker's folder, when setup made it and nothing else is in it.
  ${GetParent} "$INSTDIR" $0
  ${GetFileName} "$0" $1
  ${If} $1 == "${MAKER}"
    RMDir "$0"
  ${EndIf}
SectionEnd
