@echo off
rem Orientix for a fleet that has only Group Policy: a computer start-up script (it runs as SYSTEM
rem before anyone signs in). It installs or upgrades Orientix when the installed version is not
rem the installer's, does nothing when it is, and removes Orientix when asked.
rem
rem   OrientixStartup.cmd INSTALLER LOGFOLDER [installer switches, e.g. /ROTATION=steadier]
rem   OrientixStartup.cmd /REMOVE LOGFOLDER
rem
rem INSTALLER is the full path of OrientixSetup-<version>-x64.exe on the deployment share; it is
rem run from there, never copied to this machine (SYSTEM's temporary folder is one every user may
rem write). The installed version is read from the 64-bit uninstall key. LOGFOLDER gets one line
rem per step in <computer>.log and the installer's own log in <computer>-setup.log. The exit code
rem is the installer's (0 done, 3010 done at the next restart, 1 cancelled, 2 refused or failed),
rem 0 when there was nothing to do, 2 for a call this script cannot carry out.
setlocal EnableExtensions DisableDelayedExpansion

rem A 32-bit cmd on 64-bit Windows would see the 32-bit registry view: go on in the 64-bit one.
if defined PROCESSOR_ARCHITEW6432 if exist "%SystemRoot%\Sysnative\cmd.exe" (
    "%SystemRoot%\Sysnative\cmd.exe" /d /c ""%~f0" %*"
    exit /b
)

set "setup=%~1"
set "logdir=%~2"
if not defined setup goto usage
if not defined logdir goto usage
if not exist "%logdir%\" goto usage
set "log=%logdir%\%COMPUTERNAME%.log"
set "setuplog=%logdir%\%COMPUTERNAME%-setup.log"
set "key=HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orientix"
rem The installer's switches as they were given: the line after the first two arguments (cmd would
rem split /ROTATION=steadier at its "=").
set "switches=%*"
call set "switches=%%switches:*%1=%%"
call set "switches=%%switches:*%2=%%"
set installed=
rem Windows' own reg.exe by its full path: nothing found by the search path runs as SYSTEM here.
for /f "tokens=1,2,*" %%A in ('%SystemRoot%\System32\reg.exe query "%key%" /v DisplayVersion 2^>nul') do if /i "%%A"=="DisplayVersion" set "installed=%%C"

if /i "%setup%"=="/REMOVE" goto remove

rem The version is the installer's file name's: OrientixSetup-<version>-x64.exe.
for %%F in ("%setup%") do set "version=%%~nxF"
if /i not "%version:~0,14%"=="OrientixSetup-" goto bad_name
if /i not "%version:~-8%"=="-x64.exe" goto bad_name
set "version=%version:~14,-8%"
if not defined version goto bad_name
if not exist "%setup%" goto no_setup
if "%installed%"=="%version%" goto up_to_date
set "found=Orientix %installed% is installed"
if not defined installed set "found=Orientix is not installed"
call :say "%found%: running %setup% /S /LOG=%setuplog%%switches%"
rem /LOG="..." with the quotes after the "=": the installer reads a quoted value whole.
start "" /wait "%setup%" /S /LOG="%setuplog%"%switches%
set rc=%errorlevel%
call :say "the installer exited with %rc%"
exit /b %rc%

:up_to_date
call :say "Orientix %installed% is installed: nothing to do"
exit /b 0

:no_setup
call :say "cannot find the installer %setup%: exit code 2"
exit /b 2

:remove
if not defined installed goto not_installed
set removal=
for /f "tokens=1,2,*" %%A in ('%SystemRoot%\System32\reg.exe query "%key%" /v RemovalFolder 2^>nul') do if /i "%%A"=="RemovalFolder" set "removal=%%C"
if not defined removal goto refuse_removal
for %%L in ("%removal%") do set "removal=%%~fL"
rem The uninstaller runs as SYSTEM, so only from the folder of its own that the installer made
rem under the Windows folder's Installer, which only SYSTEM and administrators may write: never
rem from the install folder or any other folder a recorded value could name.
set "under=%SystemRoot%\Installer\Orientix-"
set "rest=%removal%"
call set "rest=%%rest:*%under%=%%"
if /i not "%under%%rest%"=="%removal%" goto refuse_removal
if not exist "%removal%\Uninstall.exe" goto refuse_removal
call :say "removing Orientix %installed%: running %removal%\Uninstall.exe /S /LOG=%setuplog%"
rem Run in place (_?=) it waits and returns its code; it removes the install folder it recorded.
start "" /wait "%removal%\Uninstall.exe" /S /LOG="%setuplog%" _?=%removal%
set rc=%errorlevel%
call :say "the uninstaller exited with %rc%"
exit /b %rc%

:not_installed
call :say "Orientix is not installed: nothing to remove"
exit /b 0

:refuse_removal
call :say "Orientix %installed% has no uninstaller in a folder under %SystemRoot%\Installer that only administrators may write ('%removal%'): not removed here (exit code 2); install this release over it first"
exit /b 2

:bad_name
call :say "%setup% is not named OrientixSetup-VERSION-x64.exe: exit code 2"
exit /b 2

:usage
echo usage: OrientixStartup.cmd INSTALLER LOGFOLDER [installer switches]
echo        OrientixStartup.cmd /REMOVE LOGFOLDER
echo LOGFOLDER must exist.
exit /b 2

:say
>>"%log%" echo %DATE% %TIME% %~1
exit /b 0
