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
; A file that a copy it cannot end still holds (one in another user's session, one waiting at
; its message box, any process that keeps the file open) does not stop it: the busy file is
; moved aside and removed at the next restart, or the new file takes its place then.
;
; Silent: OrientixSetup-<version>-x64.exe /S, and the QuietUninstallString it registers (which
; returns when the removal is done). Exit codes: 0 done, 3010 done, a restart completes it,
; 1 cancelled by the user, 2 refused or failed (a newer version installed, no administrator
; rights, not 64-bit Windows, a file that could not be written, a choice switch it does not know).
;
; The choice page (and its switches, for /S): /ROTATION=steadier writes the detection lines that
; docs/detection.md recommends into each setting.ini, /ROTATION=delivered leaves the rotation as
; shipped; /IDLETIMER=stop writes [Power] StopTimerWhenIdle=1 and GainInterval=10000,
; /IDLETIMER=keep leaves them out.
; Without a switch an upgrade keeps the choice recorded in the uninstall key, and a first install
; takes the delivered behaviour.

!ifndef VERSION | PROGRAM_DIR | FILE_LIST | CHOICE_LINES | OUTFILE | ICON | SHELL_START
  !error "makensis -DVERSION=... -DPROGRAM_DIR=... -DFILE_LIST=... -DCHOICE_LINES=... -DOUTFILE=... -DICON=... -DSHELL_START=<ShellStart.exe> orientix.nsi"
!endif

Unicode true
Target amd64-unicode
; -DSIGN=<command>: the uninstaller, before it is packed, and the installer are signed with it.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif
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
!define MOVEFILE_DELAY_UNTIL_REBOOT 4
!define UNINSTALL_COPY "Orientix-Uninstall.exe"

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
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION ShowGuideForTheUser
!define MUI_FINISHPAGE_REBOOTLATER_DEFAULT
!define MUI_FINISHPAGE_TEXT_REBOOT "Orientix ${VERSION} is installed. A copy of Orientix that \
    could not be ended (another user's, or one waiting at its message) still holds files of the \
    older version: they are replaced when the computer restarts, and Orientix ${VERSION} starts \
    at the next logon after that."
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

Var MadeFolder ; the outermost folder this installation made, "" when it made none

; One file of the program folder. A busy file (a copy that could not be ended runs it, or a
; process holds it open) is moved aside and removed at the next restart; when even that is
; refused, the new file waits beside it and takes its place at the next restart.
!macro PutFile SOURCE TARGET
  ; A new file still waiting from an earlier run would take the place of this one.
  Delete "${TARGET}.new"
  Delete "${TARGET}"
  ${If} ${FileExists} "${TARGET}"
    Push "${TARGET}"
    Call PutAside
    Pop $R9
  ${EndIf}
  ClearErrors
  ${If} ${FileExists} "${TARGET}"
    File "/oname=${TARGET}.new" "${SOURCE}"
    ${IfNot} ${Errors}
      Rename /REBOOTOK "${TARGET}.new" "${TARGET}"
      DetailPrint "${TARGET} is in use: replaced at the next restart"
    ${EndIf}
  ${Else}
    File "/oname=${TARGET}" "${SOURCE}"
  ${EndIf}
  ${If} ${Errors}
    !insertmacro Fail "Could not write ${TARGET}."
  ${EndIf}
!macroend
!macro InstallFile NAME
  !insertmacro PutFile "${PROGRAM_DIR}\${NAME}" "$INSTDIR\${NAME}"
!macroend

; An installed file; a busy one is moved aside and removed at the next restart, or removed then
; in its own name.
!macro RemoveFile NAME
  Delete "$INSTDIR\${NAME}"
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    Push "$INSTDIR\${NAME}"
    Call un.PutAside
    Pop $R9
    ${If} $R9 == 0
      Delete /REBOOTOK "$INSTDIR\${NAME}"
    ${EndIf}
  ${EndIf}
!macroend
; A folder of the installation, when empty; once something waits for the restart, it goes then.
!macro RemoveFolder PATH
  ${If} ${RebootFlag}
    RMDir /REBOOTOK "${PATH}"
  ${Else}
    RMDir "${PATH}"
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
    !insertmacro PutFile "${PROGRAM_DIR}\${LANGUAGE}\setting.ini" "$INSTDIR\${LANGUAGE}\setting.ini"
    ; The file as put down: the one that waits for the restart, if so.
    StrCpy $R2 "$INSTDIR\${LANGUAGE}\setting.ini"
    ${If} ${FileExists} "$INSTDIR\${LANGUAGE}\setting.ini.new"
      StrCpy $R2 "$INSTDIR\${LANGUAGE}\setting.ini.new"
    ${EndIf}
    ClearErrors
    ${If} $Steadier == 1
      !insertmacro SteadierRotationLines "$R2"
    ${EndIf}
    ${If} $StopTimerWhenIdle == 1
      WriteINIStr "$R2" "Power" "StopTimerWhenIdle" "1"
      WriteINIStr "$R2" "Power" "GainInterval" "10000"
    ${EndIf}
    ${If} ${Errors}
      !insertmacro Fail "Could not write the chosen lines into $R2."
    ${EndIf}
    ${If} $Steadier == 1
    ${OrIf} $StopTimerWhenIdle == 1
      ; Written out before its CRC is taken. A flush always answers failure (so documented).
      FlushINI "$R2"
      ClearErrors
    ${EndIf}
    ; The record is of the file as put down.
    Push "$R2"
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

; A busy file renamed within its folder (a running program may be renamed, not deleted), and the
; new name removed at the next restart. 1 when it was moved aside, 0 when it could not be.
!macro PutAside UN
Function ${UN}PutAside
  Exch $0 ; path
  Push $1
  ${GetParent} $0 $1
  GetTempFileName $1 $1
  Delete $1
  ClearErrors
  Rename $0 $1
  ${If} ${Errors}
    StrCpy $0 0
  ${Else}
    Delete /REBOOTOK $1
    DetailPrint "$0 is in use: moved aside, removed at the next restart"
    StrCpy $0 1
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro PutAside ""
!insertmacro PutAside "un."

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
  ${NSD_CreateLabel} 12u 61u -12u 36u "While the picture cannot turn (paused, another user, an \
      external monitor, the display off, a notebook or a docked tablet), Orientix no longer wakes \
      7,200 times an hour: not at all, or, on a tablet whose antenna it sets, every ten seconds \
      (360 an hour)."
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
  ; The folders made here are recorded, so that the removal takes these and no folder of the
  ; user's. An upgrade keeps the record; an earlier Orientix that kept none made its own folder.
  ClearErrors
  ReadRegStr $MadeFolder HKLM "${UNINSTALL_KEY}" "CreatedFolder"
  ${If} ${Errors}
    ${If} ${FileExists} "$INSTDIR\*.*"
      StrCpy $MadeFolder ""
      ${If} $Installed != ""
        StrCpy $MadeFolder "$INSTDIR"
      ${EndIf}
    ${Else}
      StrCpy $MadeFolder "$INSTDIR"
      ${Do}
        ${GetParent} $MadeFolder $0
        ${If} $0 == ""
        ${OrIf} ${FileExists} "$0\*.*"
          ${ExitDo}
        ${EndIf}
        StrCpy $MadeFolder $0
      ${Loop}
    ${EndIf}
  ${EndIf}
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
  ; Run plainly, the uninstaller hands over to a copy of itself and returns at once; run in place
  ; (_?=, which must come last) it waits, but holds its own file, so the folder would stay. The
  ; registered commands have the system's command processor run a copy from the temporary
  ; folder in place: cmd returns when the removal is done, with its exit code.
  StrCpy $0 '"$SYSDIR\cmd.exe" /c copy /y "$INSTDIR\Uninstall.exe" "%TEMP%\${UNINSTALL_COPY}" >nul && \
      "%TEMP%\${UNINSTALL_COPY}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '$0 _?=$INSTDIR'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '$0 /S _?=$INSTDIR'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedFolder" "$MadeFolder"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\Readme.html"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "SteadierRotation" $Steadier
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "StopTimerWhenIdle" $StopTimerWhenIdle
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  ${If} ${RebootFlag}
    DetailPrint "Files in use are replaced at the next restart"
    SetErrorLevel 3010
  ${EndIf}
SectionEnd

; At the end of an interactive install (the finish page's boxes), for the user at the desktop:
; handed to the session's desktop shell (ShellStart.exe), so that Orientix and the guide run as
; that user, not elevated, even when the installer was elevated with another account's
; credentials. Without a shell in the session (the system account) nothing is started.
Function StartForTheUser
  Push "$INSTDIR\orientix.exe"
  Call StartInTheShell
  Pop $0
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONINFORMATION "Orientix could not be started for the signed-in user: \
        no desktop shell runs in this session. It starts at the next logon."
  ${EndIf}
FunctionEnd
Function ShowGuideForTheUser
  Push "$INSTDIR\Readme.html"
  Call StartInTheShell
  Pop $0
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONINFORMATION "The user guide could not be opened for the signed-in \
        user: no desktop shell runs in this session. It is $INSTDIR\Readme.html, and the \
        Help item of Orientix's menu opens it."
  ${EndIf}
FunctionEnd
; The file to open on the stack; ShellStart's exit code back (0 handed to the shell).
Function StartInTheShell
  Exch $0
  Push $1
  InitPluginsDir
  ; Without its build's time, so that the installer of one commit comes out the same.
  SetDateSave off
  File "/oname=$PLUGINSDIR\ShellStart.exe" "${SHELL_START}"
  SetDateSave on
  ClearErrors
  ExecWait '"$PLUGINSDIR\ShellStart.exe" "$0"' $1
  ${If} ${Errors}
    StrCpy $1 2
  ${EndIf}
  StrCpy $0 $1
  Pop $1
  Exch $0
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
  ; A copy run from elsewhere (the registered commands' copy in the temporary folder) is removed
  ; there at the next restart, as the copy a plain run makes is: nothing to wait for.
  ${If} $EXEPATH != "$INSTDIR\Uninstall.exe"
    System::Call 'kernel32::MoveFileExW(w "$EXEPATH", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT})'
  ${EndIf}
  ; Run in place, the uninstaller works in the install folder, which could then not go.
  SetOutPath "$TEMP"
  Call un.EndRunningCopy
  !insertmacro ProgramFiles_Remove
  !insertmacro RemoveFile "Uninstall.exe"
  ; Only the folders the installation made: the install folder up to the one recorded.
  ClearErrors
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "CreatedFolder"
  ${If} ${Errors}
    StrCpy $0 "$INSTDIR"
  ${EndIf}
  StrLen $2 "$0\"
  StrCpy $3 "$INSTDIR\" $2
  ${If} $0 != ""
  ${AndIf} $3 == "$0\"
    StrCpy $1 "$INSTDIR"
    ${Do}
      !insertmacro RemoveFolder "$1"
      ${If} $1 == $0
        ${ExitDo}
      ${EndIf}
      ${GetParent} $1 $1
    ${LoopUntil} $1 == ""
  ${EndIf}
  DeleteRegValue HKLM "${RUN_KEY}" "Orientix"
  Delete "${SHORTCUT}"
  Delete "${HELP_SHORTCUT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} ${RebootFlag}
    DetailPrint "Files in use are removed at the next restart"
    SetErrorLevel 3010
  ${EndIf}
SectionEnd

Function un.onUninstSuccess
  ${If} ${RebootFlag}
    MessageBox MB_OK|MB_ICONINFORMATION "Orientix is removed. A copy of Orientix that could not \
        be ended (another user's, or one waiting at its message) still holds some of its \
        files: they are removed when the computer restarts." /SD IDOK
  ${EndIf}
FunctionEnd
