@echo off
rem Glimra's monthly run, for Task Scheduler or a command prompt (README.txt).
rem Edit the names, Glimra's directory and where glimra.exe is.
setlocal
set GLIMRA_SYSOP=Joe Sysop
set GLIMRA_BBS=Unnamed BBS
set RUN_DIR=C:\GLIMRA
set PROGRAM=C:\GLIMRA\BIN\glimra.exe
rem Nobody watches a scheduled run: no pauses.
set GLIMRA_PAUSE_SCALE=0

if not exist "%RUN_DIR%\" (
  echo glimra-monthly.bat: there is no directory %RUN_DIR% 1>&2
  exit /b 1
)
cd /d "%RUN_DIR%"
>> glimra.log echo ==== %DATE% %TIME%
rem --if-due: nothing, quietly, once this month's run is done.
"%PROGRAM%" --if-due >> glimra.log 2>&1
exit /b %ERRORLEVEL%
