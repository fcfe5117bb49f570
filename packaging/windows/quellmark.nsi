; The Windows installer: quellmark.exe and its licenses under Program Files,
; a Start menu shortcut, "Open with Quellmark" on folders in Explorer, and an
; uninstaller that Settings > Apps lists.
;
; makensis -DVERSION=1.1 -DSTAGE=<installed layout> -DICON=<quellmark.ico> -DOUTFILE=<setup.exe> quellmark.nsi
; where the installed layout holds quellmark.exe and licenses\*.txt.

; A 64-bit installer, as the program is: it runs on 64-bit Windows only, and
; its registry and Program Files are the 64-bit ones.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define PRODUCT "Quellmark"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quellmark"
!define FOLDER_VERB "Software\Classes\Directory\shell\Quellmark"
!define FOLDER_BACKGROUND_VERB "Software\Classes\Directory\Background\shell\Quellmark"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 The Quellmark developers, MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\licenses\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\quellmark.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Install"
    SetOutPath "$INSTDIR"
    File "${STAGE}\quellmark.exe"
    SetOutPath "$INSTDIR\licenses"
    File "${STAGE}\licenses\*.txt"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    SetShellVarContext all
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quellmark.exe"

    ; The folder becomes the mission folder: on a folder, and inside one.
    WriteRegStr HKLM "${FOLDER_VERB}" "" "Open with Quellmark"
    WriteRegStr HKLM "${FOLDER_VERB}" "Icon" "$INSTDIR\quellmark.exe,0"
    WriteRegStr HKLM "${FOLDER_VERB}\command" "" '"$INSTDIR\quellmark.exe" "%1"'
    WriteRegStr HKLM "${FOLDER_BACKGROUND_VERB}" "" "Open with Quellmark"
    WriteRegStr HKLM "${FOLDER_BACKGROUND_VERB}" "Icon" "$INSTDIR\quellmark.exe,0"
    WriteRegStr HKLM "${FOLDER_BACKGROUND_VERB}\command" "" '"$INSTDIR\quellmark.exe" "%V"'

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Quellmark developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quellmark.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey HKLM "${FOLDER_VERB}"
    DeleteRegKey HKLM "${FOLDER_BACKGROUND_VERB}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"

    ; Only what the installer put there: a mission kept in this folder stays.
    Delete "$INSTDIR\quellmark.exe"
    Delete "$INSTDIR\licenses\*.txt"
    RMDir "$INSTDIR\licenses"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd
