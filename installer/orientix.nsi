; The Orientix installer, OrientixSetup-<version>-x64.exe. Built by installer/CMakeLists.txt:
;   makensis -NOCD -DVERSION=1.2.3 -DPROGRAM_DIR=<program folder> -DFILE_LIST=<its .nsh>
;            -DCHOICE_LINES=<choice-lines.nsh> -DOUTFILE=<setup.exe> -DICON=<res/orientix.ico>
;            orientix.nsi
;
; Per machine, into Program Files\Korvane\Orientix (64-bit folder and registry view). It starts
; Orientix at every logon of every user (the machine's Run key), puts a Start-menu entry, and
; registers its uninstaller. An older Orientix is upgraded in place; a newer one is never
; replaced. Before any file is replaced or removed, the running copy is ended with
; "orientix.exe /e". The users' own choices (HKCU\Software\Korvane\Orientix) and the
; administrators' values (DebugLevel, DisableTTIconColorChange) are never touched.
;
; Silent: OrientixSetup-<version>-x64.exe /S, "Uninstall.exe" /S. Exit codes: 0 done,
; 1 cancelled by the user, 2 refused or failed (a newer version installed, no administrator
; rights, not 64-bit Windows, a file that could not be written, a choice switch it does not know).
;
; The choice page (and its switches, for /S): /ROTATION=steadier writes the detection lines that
; docs/detection.md recommends into each setting.ini, /ROTATION=delivered leaves the rotation as
; shipped; /IDLETIMER=stop writes [Power] StopTimerWhenIdle=1, /IDLETIMER=keep leaves it out.
; Without a switch an upgrade keeps the choice recorded in the uninstall key, and a first install
; takes the delivered behaviour.

!ifndef VERSION | PROGRAM_DIR | FILE_LIST | CHOICE_LINES | OUTFILE | ICON
  !error "makensis -DVERSION=... -DPROGRAM_DIR=... -DFILE_LIST=... -DCHOICE_LINES=... -DOUTFILE=... -DICON=... orientix.nsi"
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestSupportedOS Win7
RequestExecutionLevel admin

!define PRODUCT "Orientix"
!define PUBLISHER "Korvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orientix"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SHORTCUT "$SMPROGRAMS\Orientix.lnk"
; The help, reachable also when Orientix does not run (a refused start, say).
!define HELP_SHORTCUT "$SMPROGRAMS\Orientix Help.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Korvane\Orientix"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "x64.nsh"
!include "MUI2.nsh"
!include "nsDialogs.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Orientix now"
!define MUI_FINISHPAGE_RUN_FUNCTION StartForTheUser
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Readme.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the user guide"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_WELCOMEPAGE_TEXT "Orientix keeps the picture of your tablet PC upright.$\r$\n$\r$\n\
    Setup installs Orientix ${VERSION} for all users of this computer into $INSTDIR, and starts \
    it at every logon. A running Orientix is ended first.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
Page custom ChoicePage ChoicePageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var Installed ; the version found installed, empty when none
Var Steadier ; 1: the steadier rotation's lines go into setting.ini
Var StopTimerWhenIdle ; 1: [Power] StopTimerWhenIdle=1 goes into setting.ini
Var SteadierBox
Var StopTimerBox

!include "${CHOICE_LINES}"

; One file of the program folder; a file that cannot be written fails the installation.
!macro InstallFile NAME
  ClearErrors
  File "${PROGRAM_DIR}\${NAME}"
  ${If} ${Errors}
    !insertmacro Fail "Could not write $INSTDIR\${NAME}: it is in use.$\r$\nIf Orientix still \
        runs for another user, ask them to exit it (Exit in its menu), then run this installer \
        again."
  ${EndIf}
!macroend

; setting.ini of one language. An administrator may have edited the installed one. It is kept
; only when that can be told: its CRC differs from the one recorded when this installer's family
; put it down. Otherwise (unchanged, or nothing recorded) the shipped file replaces it, with the
; lines of the choice page written into it. The record is taken after those lines, so a file as
; the installer left it, with or without them, is never taken for an edited one, and a kept
; file stays "edited" (the page's choice is not written into an administrator's own file).
!macro InstallSettingIni LANGUAGE
  CreateDirectory "$INSTDIR\${LANGUAGE}"
  StrCpy $R1 ""
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "SettingIniCrc ${LANGUAGE}"
  ${If} $R0 != ""
  ${AndIf} ${FileExists} "$INSTDIR\${LANGUAGE}\setting.ini"
    Push "$INSTDIR\${LANGUAGE}\setting.ini"
    Call FileCrc
    Pop $R1
  ${EndIf}
  ${If} $R1 != ""
  ${AndIf} $R1 != $R0
    DetailPrint "Kept the edited ${LANGUAGE}\setting.ini, without this page's choices"
  ${Else}
    SetOutPath "$INSTDIR\${LANGUAGE}"
    ClearErrors
    File "${PROGRAM_DIR}\${LANGUAGE}\setting.ini"
    ${If} ${Errors}
      !insertmacro Fail "Could not write $INSTDIR\${LANGUAGE}\setting.ini."
    ${EndIf}
    ${If} $Steadier == 1
      !insertmacro SteadierRotationLines "$INSTDIR\${LANGUAGE}\setting.ini"
    ${EndIf}
    ${If} $StopTimerWhenIdle == 1
      WriteINIStr "$INSTDIR\${LANGUAGE}\setting.ini" "Power" "StopTimerWhenIdle" "1"
    ${EndIf}
    ${If} ${Errors}
      !insertmacro Fail "Could not write the chosen lines into $INSTDIR\${LANGUAGE}\setting.ini."
    ${EndIf}
    ${If} $Steadier == 1
    ${OrIf} $StopTimerWhenIdle == 1
      ; Written out before its CRC is taken. A flush always answers failure (so documented).
      FlushINI "$INSTDIR\${LANGUAGE}\setting.ini"
      ClearErrors
    ${EndIf}
    SetOutPath "$INSTDIR"
    Push "$INSTDIR\${LANGUAGE}\setting.ini"
    Call FileCrc
    Pop $R0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "SettingIniCrc ${LANGUAGE}" $R0
  ${EndIf}
!macroend

!macro Fail TEXT
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel 2
  Abort "${TEXT}"
!macroend

!include "${FILE_LIST}"

; The CRC-32 of a file as eight hex digits, "" when it cannot be read (ntdll's RtlComputeCrc32).
Function FileCrc
  Exch $0 ; path
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $4 ""
  ClearErrors
  FileOpen $1 $0 r
  ${IfNot} ${Errors}
    System::Call "kernel32::GetFileSize(p r1, p 0) i .r2"
    ${If} $2 >= 0
    ${AndIf} $2 < 1048576
      System::Alloc $2
      Pop $3
      System::Call "kernel32::ReadFile(p r1, p r3, i r2, *i 0 r5, p 0) i .r0"
      ${If} $0 != 0
      ${AndIf} $5 == $2
        System::Call "ntdll::RtlComputeCrc32(i 0, p r3, i r2) i .r0"
        IntFmt $4 "%08X" $0
      ${EndIf}
      System::Free $3
    ${EndIf}
    FileClose $1
  ${EndIf}
  StrCpy $0 $4
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The running copy of this session ends at the end switch; it waits up to 12 s for it.
!macro EndRunningCopy UN
Function ${UN}EndRunningCopy
  ${If} ${FileExists} "$INSTDIR\orientix.exe"
    DetailPrint "Ending the running Orientix"
    ExecWait '"$INSTDIR\orientix.exe" /e'
  ${EndIf}
FunctionEnd
!macroend
!insertmacro EndRunningCopy ""
!insertmacro EndRunningCopy "un."

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "Orientix needs 64-bit Windows." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "Installing Orientix needs administrator rights." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ReadRegStr $Installed HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $Installed != ""
    ${VersionCompare} $Installed "${VERSION}" $0
    ${If} $0 == 1
      MessageBox MB_OK|MB_ICONSTOP "Orientix $Installed is installed, which is newer than \
          this installer's ${VERSION}. Nothing was changed.$\r$\n$\r$\nTo go back to \
          ${VERSION}, remove Orientix $Installed first (Programs and Features)." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    ; Upgrade or repair in place, wherever the installed copy lives.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
  ; The choice page's answers: the recorded ones of an upgrade unless a switch says otherwise.
  ReadRegDWORD $Steadier HKLM "${UNINSTALL_KEY}" "SteadierRotation"
  ${If} $Steadier != 1
    StrCpy $Steadier 0
  ${EndIf}
  ReadRegDWORD $StopTimerWhenIdle HKLM "${UNINSTALL_KEY}" "StopTimerWhenIdle"
  ${If} $StopTimerWhenIdle != 1
    StrCpy $StopTimerWhenIdle 0
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ROTATION=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "steadier"
      StrCpy $Steadier 1
    ${ElseIf} $R1 == "delivered"
      StrCpy $Steadier 0
    ${Else}
      MessageBox MB_OK|MB_ICONSTOP "/ROTATION=$R1 is not known: give /ROTATION=steadier or \
          /ROTATION=delivered. Nothing was changed." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/IDLETIMER=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "stop"
      StrCpy $StopTimerWhenIdle 1
    ${ElseIf} $R1 == "keep"
      StrCpy $StopTimerWhenIdle 0
    ${Else}
      MessageBox MB_OK|MB_ICONSTOP "/IDLETIMER=$R1 is not known: give /IDLETIMER=stop or \
          /IDLETIMER=keep. Nothing was changed." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; How Orientix turns the picture and whether it wakes while nothing can turn. Both unchecked is
; Orientix as delivered.
Function ChoicePage
  !insertmacro MUI_HEADER_TEXT "Rotation and battery" \
      "Choose how Orientix turns the picture. Unchecked is Orientix as delivered."
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateCheckbox} 0 0 100% 12u "&Steadier rotation"
  Pop $SteadierBox
  ${NSD_CreateLabel} 12u 13u -12u 28u "Fewer turns when you did not mean one (a glance aside, \
      carrying the tablet), for about a quarter of a second more before a turn you want."
  Pop $0
  ${NSD_CreateCheckbox} 0 48u 100% 12u "Save &battery while nothing can turn"
  Pop $StopTimerBox
  ${NSD_CreateLabel} 12u 61u -12u 36u "No wake-ups while the picture cannot turn: while \
      rotation is paused, another user is at the computer, an external monitor is in use or the \
      display is off (as far as the antenna gain control allows), Orientix stops looking at the \
      sensor, and looks again as soon as that ends."
  Pop $0
  ${NSD_CreateLabel} 0 102u 100% 24u "Administrators find these lines in setting.ini of each \
      language folder; installing again changes the choice."
  Pop $0
  ${If} $Steadier == 1
    ${NSD_Check} $SteadierBox
  ${EndIf}
  ${If} $StopTimerWhenIdle == 1
    ${NSD_Check} $StopTimerBox
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ChoicePageLeave
  ${NSD_GetState} $SteadierBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $Steadier 1
  ${Else}
    StrCpy $Steadier 0
  ${EndIf}
  ${NSD_GetState} $StopTimerBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $StopTimerWhenIdle 1
  ${Else}
    StrCpy $StopTimerWhenIdle 0
  ${EndIf}
FunctionEnd

Section "Orientix"
  SetRegView 64
  SetShellVarContext all
  Call EndRunningCopy
  SetOutPath "$INSTDIR"
  SetOverwrite on
  !insertmacro ProgramFiles_Install
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${RUN_KEY}" "Orientix" '"$INSTDIR\orientix.exe"'
  CreateShortcut "${SHORTCUT}" "$INSTDIR\orientix.exe" "" "$INSTDIR\orientix.exe" 0
  CreateShortcut "${HELP_SHORTCUT}" "$INSTDIR\DocLauncher.exe" "Readme.html" "$INSTDIR\orientix.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\orientix.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\Readme.html"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "SteadierRotation" $Steadier
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "StopTimerWhenIdle" $StopTimerWhenIdle
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; At the end of an interactive install (the finish page's box), for the user at the desktop:
; through the shell, so that Orientix does not inherit the installer's elevation.
Function StartForTheUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\orientix.exe"'
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "Removing Orientix needs administrator rights." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Call un.EndRunningCopy
  ; The program first: while a copy that could not be ended (another user's) still runs, its
  ; file is busy, and the removal stops before anything else is gone.
  ClearErrors
  Delete "$INSTDIR\orientix.exe"
  ${If} ${FileExists} "$INSTDIR\orientix.exe"
    MessageBox MB_OK|MB_ICONSTOP "Could not remove $INSTDIR\orientix.exe: it is in use.$\r$\n\
        If Orientix still runs for another user, ask them to exit it (Exit in its menu), then \
        remove Orientix again." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  !insertmacro ProgramFiles_Remove
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The maker's folder only when nothing else of the maker's lives in it.
  ${GetParent} "$INSTDIR" $0
  RMDir "$0"
  DeleteRegValue HKLM "${RUN_KEY}" "Orientix"
  Delete "${SHORTCUT}"
  Delete "${HELP_SHORTCUT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
