; The installer of Tambrix for 64-bit Windows, made by packaging/windows/pack with Debian's makensis:
;   makensis -DVERSION_FILE=BUILD/packaging/windows/version.nsh -DFILES=FILES.nsh -DOUTFILE=SETUP.exe tambrix.nsi
; VERSION_FILE defines VERSION and VERSION_QUAD; FILES defines the macros INSTALL_FILES and UNINSTALL_FILES,
; which pack writes from the staged install, so that the uninstaller removes exactly what was installed.
;
; It installs for every user of the machine: the files into C:\Program Files\Tambrix, an entry in the Start
; menu, and the entry in Apps & features with its uninstaller. /S installs and uninstalls without a question.
; The user's settings (%APPDATA%\Tambrix) are the program's, written when it runs: neither the installer nor
; the uninstaller touches them.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "${VERSION_FILE}"
!include "${FILES}"
!include MUI2.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tambrix"

Name "Tambrix ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tambrix"
; A new version goes where the one before it was installed.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ManifestDPIAware true

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The installer speaks the user's language where it is one of these, English otherwise, as Tambrix does.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

; The installer's own version data, as Explorer's properties show it.
VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Tambrix"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Tambrix"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Tambrix Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "2026 Tambrix maintainers"

; The Start menu of all users, as the files are for all of them.
Function .onInit
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetShellVarContext all
FunctionEnd

Section "Tambrix"
    !insertmacro INSTALL_FILES
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Tambrix.lnk" "$INSTDIR\tambrix.exe" "" "$INSTDIR\tambrix.exe" 0 \
        SW_SHOWNORMAL "" "Check which libraries a program loads, and their versions"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tambrix"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tambrix"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tambrix.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; The size that Apps & features shows, in KiB: what the folder holds now.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\Tambrix.lnk"
    !insertmacro UNINSTALL_FILES
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: a file that the user put there stays, and so does its folder.
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
