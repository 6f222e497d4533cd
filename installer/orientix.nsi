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
; Its pages and messages are in German on a German system (the system default language, as
; Orientix and its help pick theirs), in English on any other.
;
; Silent: OrientixSetup-<version>-x64.exe /S, and the QuietUninstallString it registers (which
; returns when the removal is done). Exit codes: 0 done, 3010 done, a restart completes it,
; 1 cancelled by the user, 2 refused or failed (a newer version installed, no administrator
; rights, not 64-bit Windows, a file that could not be written, a switch or a choice it does not
; know). Each run appends what it did, one line per step and its exit code last, to
; $WINDIR\Logs\Orientix-Setup.log, or to the file /LOG= names.
;
; The choice page (and its switches, for /S): /ROTATION=steadier writes the detection lines that
; docs/detection.md recommends into each setting.ini, /ROTATION=delivered leaves the rotation as
; shipped; /IDLETIMER=stop writes [Power] StopTimerWhenIdle=1 and GainInterval=10000,
; /IDLETIMER=keep leaves them out.
; /PAUSEMARK=show writes [System] ShowPauseMark=1, /PAUSEMARK=hide leaves it as shipped;
; /ASKTURN=ask writes [Offer] AskBeforeTurn=1, /ASKTURN=turn leaves it out.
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
!define SESSION_MANAGER "SYSTEM\CurrentControlSet\Control\Session Manager"
; The log of every install and removal, appended to (/LOG=FILE writes it elsewhere). Only
; administrators may write in the Windows folder's Logs, so no other account can put a file, or a
; link to one, in its place beforehand.
!define DEFAULT_LOG "$WINDIR\Logs\Orientix-Setup.log"
; The switches each one knows (/D= and _?=, which come last, are taken by the installer itself).
; Any other ends it with exit code 2 before anything is changed.
!define INSTALL_SWITCHES "/S /NCRC /ROTATION= /IDLETIMER= /PAUSEMARK= /ASKTURN= /LOG="
!define UNINSTALL_SWITCHES "/S /LOG="
; The uninstaller lives in a folder of its own, outside the install folder, made by the install
; with a name nobody can tell beforehand and an access list that lets only SYSTEM and the
; administrators write there (MakeRemovalFolder). It runs from there in place, waits and returns
; its exit code, takes the whole install folder, and its own folder goes once it has ended.
!define REMOVAL_FOLDER "$WINDIR\Installer\Orientix-"
!define PROTECTED_FOLDER_SDDL "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"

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
!define MUI_CUSTOMFUNCTION_ABORT LogCancelled
!define MUI_CUSTOMFUNCTION_UNABORT un.LogCancelled
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(TEXT_FINISH_START)"
!define MUI_FINISHPAGE_RUN_FUNCTION StartForTheUser
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Readme.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "$(TEXT_FINISH_GUIDE)"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION ShowGuideForTheUser
!define MUI_FINISHPAGE_REBOOTLATER_DEFAULT
!define MUI_FINISHPAGE_TEXT_REBOOT "$(TEXT_FINISH_REBOOT)"
!define MUI_WELCOMEPAGE_TEXT "$(TEXT_WELCOME)"
!insertmacro MUI_PAGE_WELCOME
Page custom ChoicePage ChoicePageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

; Every text of the pages and messages, in English and German. The pages speak the system's
; language, as Orientix and its help do: German on every German system, English on any other.
LangString TEXT_WELCOME ${LANG_ENGLISH} "Orientix keeps the picture of your tablet PC upright.$\r$\n$\r$\n\
    Setup installs Orientix ${VERSION} for all users of this computer into $INSTDIR, and starts \
    it at every logon. A running Orientix is ended first.$\r$\n$\r$\nClick Next to continue."
LangString TEXT_WELCOME ${LANG_GERMAN} "Orientix sorgt dafür, dass das Bild Ihres Tablet-PCs \
    immer richtig herum steht.$\r$\n$\r$\nDas Setup installiert Orientix ${VERSION} für alle \
    Benutzer dieses Computers in $INSTDIR und startet es bei jeder Anmeldung. Ein laufendes \
    Orientix wird vorher beendet.$\r$\n$\r$\nKlicken Sie auf Weiter, um fortzufahren."
LangString TEXT_CHOICE_TITLE ${LANG_ENGLISH} "Rotation and battery"
LangString TEXT_CHOICE_TITLE ${LANG_GERMAN} "Drehung und Akku"
LangString TEXT_CHOICE_SUBTITLE ${LANG_ENGLISH} "Choose how Orientix turns the picture. \
    Unchecked is Orientix as delivered."
LangString TEXT_CHOICE_SUBTITLE ${LANG_GERMAN} "Wählen Sie, wie Orientix das Bild dreht. Ohne \
    Häkchen arbeitet Orientix wie ausgeliefert."
LangString TEXT_STEADIER ${LANG_ENGLISH} "&Steadier rotation"
LangString TEXT_STEADIER ${LANG_GERMAN} "&Ruhigere Drehung"
LangString TEXT_STEADIER_NOTE ${LANG_ENGLISH} "Fewer turns when you did not mean one (a glance \
    aside, carrying the tablet). A turn you mean waits a fifth of a second longer on average, up \
    to a second longer with a noisy sensor."
LangString TEXT_STEADIER_NOTE ${LANG_GERMAN} "Weniger Drehungen, die Sie nicht wollten (ein \
    Blick zur Seite, das Tablet unter dem Arm getragen). Eine gewollte Drehung wartet im Mittel \
    eine Fünftelsekunde länger, bei unruhigem Sensor bis zu einer Sekunde."
LangString TEXT_BATTERY ${LANG_ENGLISH} "Save &battery while nothing can turn"
LangString TEXT_BATTERY ${LANG_GERMAN} "&Akku sparen, solange sich nichts drehen kann"
LangString TEXT_BATTERY_NOTE ${LANG_ENGLISH} "While the picture cannot turn (paused, another \
    user, an external monitor, the display off, a notebook or a docked tablet), Orientix no \
    longer wakes 7,200 times an hour: not at all, or, on a tablet whose antenna it sets, every ten \
    seconds (360 an hour)."
LangString TEXT_BATTERY_NOTE ${LANG_GERMAN} "Solange sich das Bild nicht drehen kann (angehalten, \
    ein anderer Benutzer, ein externer Bildschirm, die Anzeige aus, ein Notebook oder ein Tablet \
    in der Dockingstation), wacht Orientix nicht mehr 7.200-mal in der Stunde auf: gar nicht, \
    oder auf einem Tablet, dessen Antenne es einstellt, alle zehn Sekunden (360-mal)."
LangString TEXT_PAUSE_MARK ${LANG_ENGLISH} "Show a &pause mark on the icon while rotation is paused"
LangString TEXT_PAUSE_MARK ${LANG_GERMAN} "Bei angehaltener Drehung ein &Pausezeichen am Symbol zeigen"
LangString TEXT_ASK_TURN ${LANG_ENGLISH} "&Ask before turning: a tap on a button takes each turn"
LangString TEXT_ASK_TURN ${LANG_GERMAN} "Vor dem Drehen &fragen: Jede Drehung erst nach einem Tipp"
LangString TEXT_CHOICE_ADMIN ${LANG_ENGLISH} "Administrators find these lines in setting.ini of \
    each language folder; installing again changes the choice."
LangString TEXT_CHOICE_ADMIN ${LANG_GERMAN} "Administratoren finden diese Zeilen in der \
    setting.ini jedes Sprachordners; eine erneute Installation ändert die Auswahl."
LangString TEXT_FINISH_START ${LANG_ENGLISH} "Start Orientix now"
LangString TEXT_FINISH_START ${LANG_GERMAN} "Orientix jetzt starten"
LangString TEXT_FINISH_GUIDE ${LANG_ENGLISH} "Show the user guide"
LangString TEXT_FINISH_GUIDE ${LANG_GERMAN} "Benutzerhandbuch anzeigen"
LangString TEXT_FINISH_REBOOT ${LANG_ENGLISH} "Orientix ${VERSION} is installed. A copy of \
    Orientix that could not be ended (another user's, or one waiting at its message) still holds \
    files of the older version: they are replaced when the computer restarts, and Orientix \
    ${VERSION} starts at the next logon after that."
LangString TEXT_FINISH_REBOOT ${LANG_GERMAN} "Orientix ${VERSION} ist installiert. Ein Orientix, \
    das nicht beendet werden konnte (das eines anderen Benutzers oder eines, das auf seine \
    Meldung wartet), hält noch Dateien der älteren Version fest: Sie werden beim Neustart des \
    Computers ersetzt, und danach startet Orientix ${VERSION} bei der nächsten Anmeldung."
; $Named: the file a message is about.
LangString TEXT_IN_USE_REPLACED ${LANG_ENGLISH} "$Named is in use: replaced at the next restart"
LangString TEXT_IN_USE_REPLACED ${LANG_GERMAN} "$Named wird benutzt: wird beim nächsten Neustart \
    ersetzt"
LangString TEXT_IN_USE_MOVED ${LANG_ENGLISH} "$Named is in use: moved aside, removed at the next \
    restart"
LangString TEXT_IN_USE_MOVED ${LANG_GERMAN} "$Named wird benutzt: beiseitegelegt, wird beim \
    nächsten Neustart entfernt"
LangString TEXT_KEPT_EDITED ${LANG_ENGLISH} "Kept the edited $Named, without this page's choices"
LangString TEXT_KEPT_EDITED ${LANG_GERMAN} "Die bearbeitete $Named bleibt, ohne die Auswahl dieser \
    Seite"
LangString TEXT_CANNOT_WRITE ${LANG_ENGLISH} "Could not write $Named."
LangString TEXT_CANNOT_WRITE ${LANG_GERMAN} "$Named konnte nicht geschrieben werden."
LangString TEXT_CANNOT_WRITE_LINES ${LANG_ENGLISH} "Could not write the chosen lines into $Named."
LangString TEXT_CANNOT_WRITE_LINES ${LANG_GERMAN} "Die gewählten Zeilen konnten nicht in $Named \
    geschrieben werden."
LangString TEXT_ENDING ${LANG_ENGLISH} "Ending the running Orientix"
LangString TEXT_ENDING ${LANG_GERMAN} "Das laufende Orientix wird beendet"
LangString TEXT_REPLACED_AT_RESTART ${LANG_ENGLISH} "Files in use are replaced at the next restart"
LangString TEXT_REPLACED_AT_RESTART ${LANG_GERMAN} "Dateien, die benutzt werden, werden beim \
    nächsten Neustart ersetzt"
LangString TEXT_REMOVED_AT_RESTART ${LANG_ENGLISH} "Files in use are removed at the next restart"
LangString TEXT_REMOVED_AT_RESTART ${LANG_GERMAN} "Dateien, die benutzt werden, werden beim \
    nächsten Neustart entfernt"
LangString TEXT_NEEDS_X64 ${LANG_ENGLISH} "Orientix needs 64-bit Windows."
LangString TEXT_NEEDS_X64 ${LANG_GERMAN} "Orientix braucht ein 64-Bit-Windows."
LangString TEXT_NEEDS_ADMIN ${LANG_ENGLISH} "Installing Orientix needs administrator rights."
LangString TEXT_NEEDS_ADMIN ${LANG_GERMAN} "Um Orientix zu installieren, brauchen Sie \
    Administratorrechte."
LangString TEXT_NEWER ${LANG_ENGLISH} "Orientix $Installed is installed, which is newer than \
    this installer's ${VERSION}. Nothing was changed.$\r$\n$\r$\nTo go back to ${VERSION}, \
    remove Orientix $Installed first (Programs and Features)."
LangString TEXT_NEWER ${LANG_GERMAN} "Installiert ist Orientix $Installed, neuer als die \
    Version ${VERSION} dieses Setups. Es wurde nichts geändert.$\r$\n$\r$\nUm zu ${VERSION} \
    zurückzukehren, entfernen Sie zuerst Orientix $Installed (Programme und Funktionen)."
LangString TEXT_NO_SHELL_START ${LANG_ENGLISH} "Orientix could not be started for the signed-in \
    user: no desktop shell runs in this session. It starts at the next logon."
LangString TEXT_NO_SHELL_START ${LANG_GERMAN} "Orientix konnte für den angemeldeten Benutzer \
    nicht gestartet werden: In dieser Sitzung läuft keine Desktop-Shell. Es startet bei der \
    nächsten Anmeldung."
LangString TEXT_NO_SHELL_GUIDE ${LANG_ENGLISH} "The user guide could not be opened for the \
    signed-in user: no desktop shell runs in this session. It is $INSTDIR\Readme.html, and the \
    Help item of Orientix's menu opens it."
LangString TEXT_NO_SHELL_GUIDE ${LANG_GERMAN} "Das Benutzerhandbuch konnte für den angemeldeten \
    Benutzer nicht geöffnet werden: In dieser Sitzung läuft keine Desktop-Shell. Es liegt unter \
    $INSTDIR\German\Readme.html, und der Eintrag „Hilfe“ im Menü von Orientix öffnet es."
LangString TEXT_REMOVE_NEEDS_ADMIN ${LANG_ENGLISH} "Removing Orientix needs administrator rights."
LangString TEXT_REMOVE_NEEDS_ADMIN ${LANG_GERMAN} "Um Orientix zu entfernen, brauchen Sie \
    Administratorrechte."
LangString TEXT_REMOVED_REBOOT ${LANG_ENGLISH} "Orientix is removed. A copy of Orientix that \
    could not be ended (another user's, or one waiting at its message) still holds some of its \
    files: they are removed when the computer restarts."
LangString TEXT_REMOVED_REBOOT ${LANG_GERMAN} "Orientix ist entfernt. Ein Orientix, das nicht \
    beendet werden konnte (das eines anderen Benutzers oder eines, das auf seine Meldung \
    wartet), hält noch einige seiner Dateien fest: Sie werden beim Neustart des Computers \
    entfernt."

; The system's language (GetSystemDefaultLangID), German for every German variant.
!macro PickLanguage
  System::Call 'kernel32::GetSystemDefaultLangID() i .r0'
  IntOp $0 $0 & 0x3FF
  ${If} $0 = 0x07
    StrCpy $LANGUAGE ${LANG_GERMAN}
  ${Else}
    StrCpy $LANGUAGE ${LANG_ENGLISH}
  ${EndIf}
!macroend

Var Installed ; the version found installed, empty when none
Var Steadier ; 1: the steadier rotation's lines go into setting.ini
Var StopTimerWhenIdle ; 1: [Power] StopTimerWhenIdle=1 goes into setting.ini
Var ShowPauseMark ; 1: [System] ShowPauseMark=1 goes into setting.ini
Var AskBeforeTurn ; 1: [Offer] AskBeforeTurn=1 goes into setting.ini
Var SteadierBox
Var StopTimerBox
Var Named ; the file a message names
Var PauseMarkBox
Var AskBox

!include "${CHOICE_LINES}"

Var MadeFolder ; the outermost folder this installation made, "" when it made none
Var LogFile ; the log's path
Var RemovalFolder ; the uninstaller's own folder (see MakeRemovalFolder)
Var CancelledFolder ; the outermost of the install folder's chain whose removal was pending
Var RotationWords ; the choices as the log says them
Var IdleTimerWords

; The texts of the log and of the refusals, in one place. Each exit code's line starts with
; "Exit code N:".
!define MSG_LOG_START "Orientix ${VERSION}"
!define MSG_UNKNOWN_SWITCH "Exit code 2: the switch $R1 is not known (known: ${INSTALL_SWITCHES}, \
    and /D=FOLDER last). Nothing was changed."
!define MSG_UN_UNKNOWN_SWITCH "Exit code 2: the switch $R1 is not known (known: /S, /LOG=FILE). \
    Nothing was changed."
!define MSG_NEWER "Exit code 2: Orientix $Installed is installed, which is newer than this \
    installer's ${VERSION}. Nothing was changed."
!define MSG_BAD_ROTATION "Exit code 2: /ROTATION=$R1 is not known: give /ROTATION=steadier or \
    /ROTATION=delivered. Nothing was changed."
!define MSG_BAD_IDLETIMER "Exit code 2: /IDLETIMER=$R1 is not known: give /IDLETIMER=stop or \
    /IDLETIMER=keep. Nothing was changed."
!define MSG_BAD_PAUSEMARK "Exit code 2: /PAUSEMARK=$R1 is not known: give /PAUSEMARK=show or \
    /PAUSEMARK=hide. Nothing was changed."
!define MSG_BAD_ASKTURN "Exit code 2: /ASKTURN=$R1 is not known: give /ASKTURN=ask or \
    /ASKTURN=turn. Nothing was changed."
!define MSG_CANCELLED "Exit code 1: cancelled by the user. Nothing was changed."
!define MSG_INSTALLED "Exit code 0: Orientix ${VERSION} is installed."
!define MSG_INSTALLED_RESTART "Exit code 3010: Orientix ${VERSION} is installed; the files \
    marked above as waiting for the restart are put in place when the computer restarts."
!define MSG_REMOVED "Exit code 0: Orientix is removed."
!define MSG_REMOVED_RESTART "Exit code 3010: Orientix is removed; the files and folders marked \
    above as waiting for the restart go when the computer restarts."
!define MSG_NO_REMOVAL_FOLDER "Could not make the uninstaller's folder $0."
!define MSG_REMOVAL_FOLDER "Made the uninstaller's folder $0, which only SYSTEM and \
    administrators may write"

; One line of the log (and of the details shown).
!macro Log TEXT
  Push "${TEXT}"
  !ifdef __UNINSTALL__
    Call un.LogLine
  !else
    Call LogLine
  !endif
!macroend
; A refusal before anything is changed: its line, its message, its exit code.
!macro Refuse CODE TEXT
  !insertmacro Log "${TEXT}"
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${CODE}
  Quit
!macroend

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
      StrCpy $Named "${TARGET}"
      DetailPrint "$(TEXT_IN_USE_REPLACED)"
      !insertmacro Log "${TARGET} is in use: the new one waits beside it as ${TARGET}.new and \
          takes its place at the next restart"
    ${EndIf}
  ${Else}
    File "/oname=${TARGET}" "${SOURCE}"
    ${IfNot} ${Errors}
      !insertmacro Log "Put down ${TARGET}"
    ${EndIf}
  ${EndIf}
  ${If} ${Errors}
    StrCpy $Named "${TARGET}"
    !insertmacro Fail "$(TEXT_CANNOT_WRITE)"
  ${EndIf}
!macroend
!macro InstallFile NAME
  !insertmacro PutFile "${PROGRAM_DIR}\${NAME}" "$INSTDIR\${NAME}"
!macroend

; An installed file; a busy one is moved aside and removed at the next restart, or removed then
; in its own name.
!macro RemoveFile NAME
  ; A new file an earlier install left waiting (its rename at the restart is cancelled).
  Delete "$INSTDIR\${NAME}.new"
  ${If} ${FileExists} "$INSTDIR\${NAME}.new"
    Delete /REBOOTOK "$INSTDIR\${NAME}.new"
    !insertmacro Log "$INSTDIR\${NAME}.new is in use: removed at the next restart"
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    Delete "$INSTDIR\${NAME}"
    ${If} ${FileExists} "$INSTDIR\${NAME}"
      Push "$INSTDIR\${NAME}"
      Call un.PutAside
      Pop $R9
      ${If} $R9 == 0
        Delete /REBOOTOK "$INSTDIR\${NAME}"
        !insertmacro Log "$INSTDIR\${NAME} is in use: removed at the next restart"
      ${EndIf}
    ${Else}
      !insertmacro Log "Removed $INSTDIR\${NAME}"
    ${EndIf}
  ${EndIf}
!macroend
; A folder of the installation, when empty; once something waits for the restart, it goes then.
!macro RemoveFolder PATH
  ${If} ${FileExists} "${PATH}\*.*"
    ${If} ${RebootFlag}
      RMDir /REBOOTOK "${PATH}"
    ${Else}
      RMDir "${PATH}"
    ${EndIf}
    ${If} ${RebootFlag}
    ${AndIf} ${FileExists} "${PATH}\*.*"
      !insertmacro Log "The folder ${PATH} is removed at the next restart"
    ${ElseIf} ${FileExists} "${PATH}\*.*"
      !insertmacro Log "Kept the folder ${PATH}: it holds files that are not Orientix's"
    ${Else}
      !insertmacro Log "Removed the folder ${PATH}"
    ${EndIf}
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
    StrCpy $Named "${LANGUAGE}\setting.ini"
    DetailPrint "$(TEXT_KEPT_EDITED)"
    !insertmacro Log "Kept $INSTDIR\${LANGUAGE}\setting.ini as an administrator edited it: its \
        lines stay, and this run's choices (rotation: $RotationWords; idle timer: $IdleTimerWords) are not \
        written into it"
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
    ${If} $ShowPauseMark == 1
      WriteINIStr "$R2" "System" "ShowPauseMark" "1"
    ${EndIf}
    ${If} $AskBeforeTurn == 1
      WriteINIStr "$R2" "Offer" "AskBeforeTurn" "1"
    ${EndIf}
    ${If} ${Errors}
      StrCpy $Named "$R2"
      !insertmacro Fail "$(TEXT_CANNOT_WRITE_LINES)"
    ${EndIf}
    !insertmacro Log "Applied to $R2 the choices (rotation: $RotationWords; idle timer: \
        $IdleTimerWords)"
    ${If} $Steadier == 1
    ${OrIf} $StopTimerWhenIdle == 1
    ${OrIf} $ShowPauseMark == 1
    ${OrIf} $AskBeforeTurn == 1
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
  !insertmacro Log "Exit code 2: ${TEXT} The installation stopped there."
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
    StrCpy $Named "$0"
    DetailPrint "$(TEXT_IN_USE_MOVED)"
    !insertmacro Log "$0 is in use: moved aside as $1, removed at the next restart"
    StrCpy $0 1
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro PutAside ""
!insertmacro PutAside "un."

; The log: a line appended (UTF-16LE, for any folder name), opened and closed each time, so that
; the removal's copy and the uninstaller that started it write into one file in turn.
!macro LogFunctions UN
Function ${UN}LogLine
  Exch $0
  Push $1
  DetailPrint $0
  ClearErrors
  FileOpen $1 $LogFile a
  ${IfNot} ${Errors}
    FileSeek $1 0 END
    FileWriteUTF16LE /BOM $1 "$0$\r$\n"
    FileClose $1
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; The log's place (/LOG=FILE, else the default one) and the run's first line.
Function ${UN}OpenLog
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/LOG=" $1
  ${If} ${Errors}
  ${OrIf} $1 == ""
    CreateDirectory "$WINDIR\Logs"
    StrCpy $LogFile "${DEFAULT_LOG}"
  ${Else}
    StrCpy $LogFile $1
  ${EndIf}
  ${GetTime} "" "L" $2 $3 $4 $5 $6 $7 $8
  !ifdef __UNINSTALL__
    StrCpy $1 "removal"
  !else
    StrCpy $1 "setup"
  !endif
  !insertmacro Log "${MSG_LOG_START} $1, $4-$3-$2 $6:$7:$8: $\"$EXEPATH$\" $0"
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The parameters and the list of known switches on the stack; back: "" when every switch is
; known, else the first that is not. A switch is its name up to and with its "=" (its value may
; be quoted, "/LOG=C:\My Logs\setup.log" or /LOG="C:\My Logs\setup.log"); anything that is not
; a known switch counts as unknown.
Function ${UN}UnknownSwitch
  Exch $1 ; known
  Exch
  Exch $0 ; parameters
  Push $2 ; position
  Push $3 ; a character
  Push $4 ; the switch
  Push $5 ; inside quotes
  Push $6 ; its name
  Push $7 ; the first unknown
  Push $8
  Push $9
  StrCpy $2 0
  StrCpy $7 ""
  StrCpy $1 " $1 "
  ${Do}
    StrCpy $3 $0 1 $2
    ${If} $3 == ""
      ${ExitDo}
    ${ElseIf} $3 == " "
      IntOp $2 $2 + 1
      ${Continue}
    ${EndIf}
    StrCpy $4 ""
    StrCpy $5 0
    ${Do}
      StrCpy $3 $0 1 $2
      ${If} $3 == ""
        ${ExitDo}
      ${ElseIf} $3 == '"'
        IntOp $5 1 - $5
      ${ElseIf} $3 == " "
      ${AndIf} $5 == 0
        ${ExitDo}
      ${Else}
        StrCpy $4 "$4$3"
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
    ; The name: up to the first "=", with it.
    StrCpy $8 0
    StrCpy $6 $4
    ${Do}
      StrCpy $3 $4 1 $8
      ${If} $3 == ""
        ${ExitDo}
      ${EndIf}
      IntOp $8 $8 + 1
      ${If} $3 == "="
        StrCpy $6 $4 $8
        ${ExitDo}
      ${EndIf}
    ${Loop}
    ; Known when " name " is in " known " (case does not matter, as for the switches' reading).
    StrLen $8 " $6 "
    StrCpy $9 0
    ${Do}
      StrCpy $3 $1 $8 $9
      ${If} $3 == " $6 "
        ${ExitDo}
      ${EndIf}
      StrLen $3 $3
      ${If} $3 < $8
        StrCpy $7 $4
        ${ExitDo}
      ${EndIf}
      IntOp $9 $9 + 1
    ${Loop}
    ${If} $7 != ""
      ${ExitDo}
    ${EndIf}
  ${Loop}
  StrCpy $2 $7
  Pop $9
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Exch $2
  Exch
  Pop $0
  Exch
  Pop $1
FunctionEnd

; What an earlier install or removal left for the restart on this installation: a rename that
; would put an older new file in place, a deletion that would take a file a later install puts
; down, the removal of the install folder or of a folder above it. Cancelled, every one of them,
; so that the restart does not undo this run; the deletion of a file moved aside (ns*.tmp in the
; install folder) stays for as long as the file is still in use, else it is deleted now.
; Back: the number of operations that still wait. $CancelledFolder: the outermost folder of the
; install folder's chain whose removal was cancelled, "" when none.
Function ${UN}CancelPending
  Push $0 ; the key
  Push $1
  Push $2 ; the value's size
  Push $3 ; the value
  Push $4 ; what is kept
  Push $5 ; where in the value
  Push $6 ; its end
  Push $7 ; a source
  Push $8 ; its target
  Push $9
  Push $R0 ; the number still waiting
  Push $R1 ; where in what is kept
  Push $R2 ; 1 once something was cancelled
  Push $R3
  Push $R4
  StrCpy $R0 0
  StrCpy $R2 0
  StrCpy $CancelledFolder ""
  ; HKEY_LOCAL_MACHINE, sign-extended as a handle; KEY_QUERY_VALUE|KEY_SET_VALUE|KEY_WOW64_64KEY.
  System::Call 'advapi32::RegOpenKeyExW(p -2147483646, w "${SESSION_MANAGER}", i 0, i 0x103, *p .r0) i .r1'
  ${If} $1 == 0
    System::Call 'advapi32::RegQueryValueExW(p r0, w "PendingFileRenameOperations", p 0, *i .r9, p 0, *i .r2) i .r1'
    ${If} $1 == 0
    ${AndIf} $9 == 7 ; REG_MULTI_SZ
    ${AndIf} $2 > 0
      IntOp $2 $2 + 4
      System::Alloc $2
      Pop $3
      System::Alloc $2
      Pop $4
      System::Call 'advapi32::RegQueryValueExW(p r0, w "PendingFileRenameOperations", p 0, *i .r9, p r3, *i r2r2) i .r1'
      ${If} $1 == 0
        StrCpy $5 $3
        IntPtrOp $6 $3 + $2
        StrCpy $R1 $4
        ${Do}
          IntPtrCmpU $5 $6 done_walk 0 done_walk
          System::Call 'kernel32::lstrlenW(p r5) i .r9'
          ${If} $9 == 0
            ${ExitDo}
          ${EndIf}
          System::Call 'kernel32::lstrcpynW(w .r7, p r5, i ${NSIS_MAX_STRLEN})'
          IntOp $9 $9 + 1
          IntOp $9 $9 * 2
          StrCpy $R3 $5 ; the pair starts here
          IntPtrOp $5 $5 + $9
          System::Call 'kernel32::lstrlenW(p r5) i .r9'
          System::Call 'kernel32::lstrcpynW(w .r8, p r5, i ${NSIS_MAX_STRLEN})'
          IntOp $9 $9 + 1
          IntOp $9 $9 * 2
          IntPtrOp $5 $5 + $9
          Push $7
          Push $8
          Call ${UN}PendingOnThisInstallation
          Pop $9
          ${If} $9 == keep
            ; The pair as it was.
            IntPtrOp $R4 $5 - $R3
            System::Call 'kernel32::RtlMoveMemory(p R1, p R3, p R4)'
            IntPtrOp $R1 $R1 + $R4
          ${ElseIf} $9 == waits
            IntPtrOp $R4 $5 - $R3
            System::Call 'kernel32::RtlMoveMemory(p R1, p R3, p R4)'
            IntPtrOp $R1 $R1 + $R4
            IntOp $R0 $R0 + 1
          ${Else}
            StrCpy $R2 1
          ${EndIf}
        ${Loop}
        done_walk:
        ${If} $R2 == 1
          ${If} $R1 == $4
            System::Call 'advapi32::RegDeleteValueW(p r0, w "PendingFileRenameOperations") i .r1'
          ${Else}
            ; The list's closing empty string.
            System::Call '*$R1(&i2 0)'
            IntPtrOp $R1 $R1 + 2
            IntPtrOp $R4 $R1 - $4
            System::Call 'advapi32::RegSetValueExW(p r0, w "PendingFileRenameOperations", i 0, i 7, p r4, i R4) i .r1'
          ${EndIf}
          ${If} $1 != 0
            !insertmacro Log "The operations left for the restart could not be changed (error $1)"
          ${EndIf}
        ${EndIf}
      ${EndIf}
      System::Free $3
      System::Free $4
    ${EndIf}
    System::Call 'advapi32::RegCloseKey(p r0)'
  ${EndIf}
  StrCpy $0 $R0
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
  Pop $9
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; One pending operation (source and target as the list holds them, "\??\C:\..."): "keep" when it
; is not this installation's, "waits" for a moved-aside file still in use, "cancel" otherwise.
Function ${UN}PendingOnThisInstallation
  Exch $1 ; target
  Exch
  Exch $0 ; source
  Push $2
  Push $3
  Push $4
  StrCpy $2 keep
  ; Without the leading \??\ of each.
  StrCpy $0 $0 "" 4
  StrCpy $3 $1 1
  ${If} $3 == "!"
    StrCpy $1 $1 "" 1
  ${EndIf}
  StrCpy $1 $1 "" 4
  ; A folder's removal names it with a trailing backslash.
  StrCpy $3 $0 "" -1
  ${If} $3 == "\"
    StrCpy $0 $0 -1
  ${EndIf}
  StrLen $3 "$INSTDIR\"
  StrCpy $4 $0 $3
  ${If} $4 == "$INSTDIR\"
    StrCpy $2 cancel
    ; A file moved aside (PutAside, in the folder of the file it was): ns*.tmp, deleted at the
    ; restart.
    ${GetFileName} $0 $4
    StrCpy $3 $4 2
    StrCpy $4 $4 "" -4
    ${If} $1 == ""
    ${AndIf} $3 == "ns"
    ${AndIf} $4 == ".tmp"
      Delete $0
      ${If} ${FileExists} $0
        StrCpy $2 waits
        !insertmacro Log "$0, moved aside by an earlier run, is still in use: removed at the \
            next restart"
      ${Else}
        !insertmacro Log "Removed $0, moved aside by an earlier run"
      ${EndIf}
    ${EndIf}
    ${If} $2 == cancel
    ${AndIf} ${FileExists} $0 ; a removed moved-aside file needs no line of its own
      ${If} $1 == ""
        !insertmacro Log "Cancelled an earlier run's deletion of $0 at the next restart"
      ${Else}
        !insertmacro Log "Cancelled an earlier run's renaming of $0 to $1 at the next restart"
      ${EndIf}
    ${EndIf}
  ${ElseIf} $1 == ""
    ; The removal of the install folder or of a folder above it, which this run's files fill.
    StrCpy $3 $INSTDIR
    ${Do}
      ${If} $0 == $3
        StrCpy $2 cancel
        StrLen $4 $CancelledFolder
        StrLen $3 $3
        ${If} $CancelledFolder == ""
        ${OrIf} $3 < $4
          StrCpy $CancelledFolder $0
        ${EndIf}
        !insertmacro Log "Cancelled an earlier run's removal of the folder $0 at the next restart"
        ${ExitDo}
      ${EndIf}
      ${GetParent} $3 $3
    ${LoopUntil} $3 == ""
  ${EndIf}
  ; The rename's target in the install folder (its source elsewhere): cancelled as well.
  ${If} $2 == keep
  ${AndIf} $1 != ""
    StrLen $3 "$INSTDIR\"
    StrCpy $4 $1 $3
    ${If} $4 == "$INSTDIR\"
      StrCpy $2 cancel
      !insertmacro Log "Cancelled an earlier run's renaming of $0 to $1 at the next restart"
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
  Exch $2
  Exch
  Pop $0
  Exch
  Pop $1
FunctionEnd

; NSIS unpacks its plug-ins (System, UserInfo, nsDialogs) and what the installer carries
; (ShellStart.exe) into $PLUGINSDIR, a new folder in $TEMP, and loads or starts them from there.
; Run as SYSTEM, $TEMP is C:\Windows\Temp, which every user may write. So before the first
; plug-in, a process that may write in the Windows folder's Installer folder (which only
; administrators may) takes its temporary files there; any other keeps its own $TEMP.
Function ${UN}TakeTemporaryFilesToTheWindowsFolder
  Push $0
  CreateDirectory "$WINDIR\Installer"
  ClearErrors
  GetTempFileName $0 "$WINDIR\Installer"
  ${IfNot} ${Errors}
  ${AndIf} $0 != ""
    Delete $0
    UnsafeStrCpy $TEMP "$WINDIR\Installer"
  ${EndIf}
  Pop $0
FunctionEnd
!macroend
!insertmacro LogFunctions ""
!insertmacro LogFunctions "un."

; The running copy of this session ends at the end switch; it waits up to 12 s for it.
!macro EndRunningCopy UN
Function ${UN}EndRunningCopy
  ${If} ${FileExists} "$INSTDIR\orientix.exe"
    DetailPrint "$(TEXT_ENDING)"
    !insertmacro Log "Ending the running Orientix"
    ExecWait '"$INSTDIR\orientix.exe" /e'
  ${EndIf}
FunctionEnd
!macroend
!insertmacro EndRunningCopy ""
!insertmacro EndRunningCopy "un."

; A new folder for the uninstaller: $WINDIR\Installer\Orientix-<a fresh GUID>, with, from the
; moment it exists, an access list of its own (none inherited) that lets only SYSTEM and the
; administrators write, or do anything, there. So the removal, run as SYSTEM by a deployment tool
; too, never starts a file another account could have put or swapped (the temporary folder of
; SYSTEM, C:\Windows\Temp, is writable by every user). $RemovalFolder: its path.
Function MakeRemovalFolder
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  CreateDirectory "$WINDIR\Installer"
  System::Call 'ole32::CoCreateGuid(g .r1) i .r0'
  StrCpy $RemovalFolder "${REMOVAL_FOLDER}$1"
  StrCpy $2 0
  ${If} $0 == 0
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${PROTECTED_FOLDER_SDDL}", i 1, *p .r3, p 0) i .r0'
    ${If} $0 != 0
      ; SECURITY_ATTRIBUTES: its size, then (at 8 on 64-bit Windows) the descriptor.
      System::Alloc 24
      Pop $4
      System::Call '*$4(i 24)'
      IntPtrOp $1 $4 + 8
      System::Call '*$1(p r3)'
      ; Fails when the folder exists: one never made here is never taken.
      System::Call 'kernel32::CreateDirectoryW(w "$RemovalFolder", p r4) i .r2'
      System::Free $4
      System::Call 'kernel32::LocalFree(p r3)'
    ${EndIf}
  ${EndIf}
  StrCpy $0 $RemovalFolder
  ${If} $2 == 0
    !insertmacro Fail "${MSG_NO_REMOVAL_FOLDER}"
  ${EndIf}
  !insertmacro Log "${MSG_REMOVAL_FOLDER}"
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function .onInit
  Call TakeTemporaryFilesToTheWindowsFolder
  !insertmacro PickLanguage
  SetRegView 64
  SetShellVarContext all
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "$(TEXT_NEEDS_X64)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "$(TEXT_NEEDS_ADMIN)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Call OpenLog
  ${GetParameters} $R0
  Push $R0
  Push "${INSTALL_SWITCHES}"
  Call UnknownSwitch
  Pop $R1
  ${If} $R1 != ""
    !insertmacro Refuse 2 "${MSG_UNKNOWN_SWITCH}"
  ${EndIf}
  ReadRegStr $Installed HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $Installed != ""
    ${VersionCompare} $Installed "${VERSION}" $0
    ${If} $0 == 1
      !insertmacro Log "${MSG_NEWER}"
      MessageBox MB_OK|MB_ICONSTOP "$(TEXT_NEWER)" /SD IDOK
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
  ReadRegDWORD $ShowPauseMark HKLM "${UNINSTALL_KEY}" "ShowPauseMark"
  ${If} $ShowPauseMark != 1
    StrCpy $ShowPauseMark 0
  ${EndIf}
  ReadRegDWORD $AskBeforeTurn HKLM "${UNINSTALL_KEY}" "AskBeforeTurn"
  ${If} $AskBeforeTurn != 1
    StrCpy $AskBeforeTurn 0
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
      !insertmacro Refuse 2 "${MSG_BAD_ROTATION}"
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
      !insertmacro Refuse 2 "${MSG_BAD_IDLETIMER}"
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/PAUSEMARK=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "show"
      StrCpy $ShowPauseMark 1
    ${ElseIf} $R1 == "hide"
      StrCpy $ShowPauseMark 0
    ${Else}
      !insertmacro Refuse 2 "${MSG_BAD_PAUSEMARK}"
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/ASKTURN=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "ask"
      StrCpy $AskBeforeTurn 1
    ${ElseIf} $R1 == "turn"
      StrCpy $AskBeforeTurn 0
    ${Else}
      !insertmacro Refuse 2 "${MSG_BAD_ASKTURN}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Function LogCancelled
  !insertmacro Log "${MSG_CANCELLED}"
FunctionEnd

Function .onInstSuccess
  ${If} ${RebootFlag}
    !insertmacro Log "${MSG_INSTALLED_RESTART}"
  ${Else}
    !insertmacro Log "${MSG_INSTALLED}"
  ${EndIf}
FunctionEnd

; How Orientix turns the picture, whether it wakes while nothing can turn, whether its icon
; shows a pause and whether it asks before a turn. All unchecked is Orientix as delivered.
Function ChoicePage
  !insertmacro MUI_HEADER_TEXT "$(TEXT_CHOICE_TITLE)" "$(TEXT_CHOICE_SUBTITLE)"
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateCheckbox} 0 0 100% 12u "$(TEXT_STEADIER)"
  Pop $SteadierBox
  ${NSD_CreateLabel} 12u 12u -12u 26u "$(TEXT_STEADIER_NOTE)"
  Pop $0
  ${NSD_CreateCheckbox} 0 40u 100% 12u "$(TEXT_BATTERY)"
  Pop $StopTimerBox
  ${NSD_CreateLabel} 12u 52u -12u 34u "$(TEXT_BATTERY_NOTE)"
  Pop $0
  ${NSD_CreateCheckbox} 0 88u 100% 12u "$(TEXT_PAUSE_MARK)"
  Pop $PauseMarkBox
  ${NSD_CreateCheckbox} 0 102u 100% 12u "$(TEXT_ASK_TURN)"
  Pop $AskBox
  ${NSD_CreateLabel} 0 118u 100% 20u "$(TEXT_CHOICE_ADMIN)"
  Pop $0
  ${If} $Steadier == 1
    ${NSD_Check} $SteadierBox
  ${EndIf}
  ${If} $StopTimerWhenIdle == 1
    ${NSD_Check} $StopTimerBox
  ${EndIf}
  ${If} $ShowPauseMark == 1
    ${NSD_Check} $PauseMarkBox
  ${EndIf}
  ${If} $AskBeforeTurn == 1
    ${NSD_Check} $AskBox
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
  ${NSD_GetState} $PauseMarkBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $ShowPauseMark 1
  ${Else}
    StrCpy $ShowPauseMark 0
  ${EndIf}
  ${NSD_GetState} $AskBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AskBeforeTurn 1
  ${Else}
    StrCpy $AskBeforeTurn 0
  ${EndIf}
FunctionEnd

Section "Orientix"
  SetRegView 64
  SetShellVarContext all
  ${If} $Steadier == 1
    StrCpy $RotationWords "steadier, its lines written"
  ${Else}
    StrCpy $RotationWords "as delivered"
  ${EndIf}
  ${If} $StopTimerWhenIdle == 1
    StrCpy $IdleTimerWords "stopped while nothing can turn, [Power] StopTimerWhenIdle=1 written"
  ${Else}
    StrCpy $IdleTimerWords "kept running"
  ${EndIf}
  !insertmacro Log "Installing into $INSTDIR; rotation: $RotationWords; idle timer: $IdleTimerWords"
  ; Where the installer works (what it starts may load libraries from there): a folder only
  ; administrators may write.
  SetOutPath "$SYSDIR"
  Call EndRunningCopy
  Call CancelPending
  Pop $0
  ${If} $0 > 0
    SetRebootFlag true
  ${EndIf}
  ; The folders made here are recorded, so that the removal takes these and no folder of the
  ; user's. An upgrade keeps the record; an earlier Orientix that kept none made its own folder.
  ; A folder whose removal an earlier removal left for the restart was made by that installation.
  ClearErrors
  ReadRegStr $MadeFolder HKLM "${UNINSTALL_KEY}" "CreatedFolder"
  ${If} ${Errors}
    ${If} $CancelledFolder != ""
      StrCpy $MadeFolder $CancelledFolder
    ${ElseIf} ${FileExists} "$INSTDIR\*.*"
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
  ; The uninstaller, in a new folder of its own; the earlier one's folder goes, and the
  ; uninstaller an earlier Orientix kept in the install folder.
  ReadRegStr $R8 HKLM "${UNINSTALL_KEY}" "RemovalFolder"
  Call MakeRemovalFolder
  WriteUninstaller "$RemovalFolder\Uninstall.exe"
  ${IfNot} ${FileExists} "$RemovalFolder\Uninstall.exe"
    !insertmacro Fail "Could not write $RemovalFolder\Uninstall.exe."
  ${EndIf}
  !insertmacro Log "Put down $RemovalFolder\Uninstall.exe"
  StrLen $0 "${REMOVAL_FOLDER}"
  StrCpy $1 $R8 $0
  ${If} $1 == "${REMOVAL_FOLDER}"
    Delete "$R8\Uninstall.exe"
    RMDir "$R8"
    !insertmacro Log "Removed the earlier uninstaller's folder $R8"
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
    Delete "$INSTDIR\Uninstall.exe"
    ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
      Push "$INSTDIR\Uninstall.exe"
      Call PutAside
      Pop $R9
    ${Else}
      !insertmacro Log "Removed the earlier uninstaller $INSTDIR\Uninstall.exe"
    ${EndIf}
  ${EndIf}

  WriteRegStr HKLM "${RUN_KEY}" "Orientix" '"$INSTDIR\orientix.exe"'
  CreateShortcut "${SHORTCUT}" "$INSTDIR\orientix.exe" "" "$INSTDIR\orientix.exe" 0
  CreateShortcut "${HELP_SHORTCUT}" "$INSTDIR\DocLauncher.exe" "Readme.html" "$INSTDIR\orientix.exe" 0
  !insertmacro Log "Orientix starts at every logon (the Run value); the Start menu holds Orientix and Orientix Help"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\orientix.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; The uninstaller runs in place (_?=, last: no copy of itself in the temporary folder), waits
  ; and returns its exit code. The folder to remove it reads from InstallLocation, so that the
  ; command names only the uninstaller's own folder, whose name holds nothing but letters,
  ; digits and "\:-{}": no character of the install folder's name reaches the command line.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$RemovalFolder\Uninstall.exe" _?=$RemovalFolder'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$RemovalFolder\Uninstall.exe" /S _?=$RemovalFolder'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "RemovalFolder" "$RemovalFolder"
  !insertmacro Log "Registered the removal: $\"$RemovalFolder\Uninstall.exe$\" /S _?=$RemovalFolder"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedFolder" "$MadeFolder"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\Readme.html"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "SteadierRotation" $Steadier
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "StopTimerWhenIdle" $StopTimerWhenIdle
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "ShowPauseMark" $ShowPauseMark
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AskBeforeTurn" $AskBeforeTurn
  !insertmacro Log "Recorded the choices for the next install: SteadierRotation=$Steadier, \
      StopTimerWhenIdle=$StopTimerWhenIdle, ShowPauseMark=$ShowPauseMark, \
      AskBeforeTurn=$AskBeforeTurn"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  ${If} ${RebootFlag}
    DetailPrint "$(TEXT_REPLACED_AT_RESTART)"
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
    MessageBox MB_OK|MB_ICONINFORMATION "$(TEXT_NO_SHELL_START)"
  ${EndIf}
FunctionEnd
Function ShowGuideForTheUser
  Push "$INSTDIR\Readme.html"
  Call StartInTheShell
  Pop $0
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONINFORMATION "$(TEXT_NO_SHELL_GUIDE)"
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
  Call un.TakeTemporaryFilesToTheWindowsFolder
  !insertmacro PickLanguage
  SetRegView 64
  SetShellVarContext all
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "$(TEXT_REMOVE_NEEDS_ADMIN)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Call un.OpenLog
  ${GetParameters} $R0
  Push $R0
  Push "${UNINSTALL_SWITCHES}"
  Call un.UnknownSwitch
  Pop $R1
  ${If} $R1 != ""
    !insertmacro Refuse 2 "${MSG_UN_UNKNOWN_SWITCH}"
  ${EndIf}
  ; The folder to remove is the one recorded, whatever _?= said.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
  ReadRegStr $RemovalFolder HKLM "${UNINSTALL_KEY}" "RemovalFolder"
FunctionEnd

Function un.LogCancelled
  !insertmacro Log "${MSG_CANCELLED}"
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  ; Where the removal works (what it starts may load libraries from there): not the install
  ; folder, which must go, but one only administrators may write.
  SetOutPath "$SYSDIR"
  !insertmacro Log "Removing Orientix from $INSTDIR"
  Call un.EndRunningCopy
  Call un.CancelPending
  Pop $0
  ${If} $0 > 0
    SetRebootFlag true
  ${EndIf}
  !insertmacro ProgramFiles_Remove
  ; Where an earlier Orientix kept its uninstaller.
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
  !insertmacro Log "Removed the logon start (the Run value), the Start-menu entries and the entry in Programs and Features"
  ${If} ${RebootFlag}
    DetailPrint "$(TEXT_REMOVED_AT_RESTART)"
    SetErrorLevel 3010
  ${EndIf}
SectionEnd

Function un.onUninstSuccess
  ${If} ${RebootFlag}
    !insertmacro Log "${MSG_REMOVED_RESTART}"
    MessageBox MB_OK|MB_ICONINFORMATION "$(TEXT_REMOVED_REBOOT)" /SD IDOK
  ${Else}
    !insertmacro Log "${MSG_REMOVED}"
  ${EndIf}
  ; This uninstaller's own folder goes once it has ended (it cannot remove its own file while it
  ; runs): the system's command processor, without its AutoRun commands, in the system folder,
  ; naming every program by its full path, removes the folder a second after (a second try five
  ; seconds later, should this process still be ending). The folder's
  ; name is this installation's GUID under the Windows folder: nothing in it means anything to
  ; the command processor.
  StrLen $0 "${REMOVAL_FOLDER}"
  StrCpy $1 $EXEDIR $0
  ${If} $RemovalFolder != ""
  ${AndIf} $EXEDIR == $RemovalFolder
  ${AndIf} $1 == "${REMOVAL_FOLDER}"
    SetOutPath "$SYSDIR"
    Exec '"$SYSDIR\cmd.exe" /d /q /s /c ""$SYSDIR\ping.exe" -n 2 127.0.0.1 >nul & rd /s /q "$EXEDIR" 2>nul & if exist "$EXEDIR\" "$SYSDIR\ping.exe" -n 6 127.0.0.1 >nul & rd /s /q "$EXEDIR" 2>nul"'
    !insertmacro Log "The uninstaller's folder $EXEDIR goes as soon as the uninstaller has ended"
  ${EndIf}
FunctionEnd
