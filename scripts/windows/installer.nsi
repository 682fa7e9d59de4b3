# SPDX-License-Identifier: MIT
# The program's installer for the user who runs it: no administrator, nothing outside the user's
# own folders and registry. scripts/windows/installer.sh lays the files out in STAGE and lists
# them in STAGE/install.nsh and STAGE/remove.nsh, so the uninstaller removes what was installed
# and nothing else, even from a folder the user chose.
# makensis -INPUTCHARSET UTF8 -DSTAGE=... -DVERSION=... -DOUTFILE=... installer.nsi
Unicode true
# A 32-bit installer would start under a 64-bit-only Wine, exit 0 and install nothing.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "LogicLib.nsh"
!include "MUI2.nsh"
!include "WinMessages.nsh"

!define APP_ID "org.ostrelle.NewyearCard"
!define NAME "新年贺卡生成器"
!define PROGRAM "newyear-card.exe"
!define CLASSES "Software\Classes"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define SHORTCUT "$SMPROGRAMS\${NAME}.lnk"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\newyear-card"
RequestExecutionLevel user
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${STAGE}\newyear-card.ico"
!define MUI_UNICON "${STAGE}\newyear-card.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

# The types "Open with" offers the program for: the pictures its background reads, the fonts and
# the card's text.
!macro ForEachType MACRO
    !insertmacro ${MACRO} ".png"
    !insertmacro ${MACRO} ".jpg"
    !insertmacro ${MACRO} ".jpeg"
    !insertmacro ${MACRO} ".bmp"
    !insertmacro ${MACRO} ".gif"
    !insertmacro ${MACRO} ".ico"
    !insertmacro ${MACRO} ".tif"
    !insertmacro ${MACRO} ".tiff"
    !insertmacro ${MACRO} ".ppm"
    !insertmacro ${MACRO} ".pgm"
    !insertmacro ${MACRO} ".pbm"
    !insertmacro ${MACRO} ".xbm"
    !insertmacro ${MACRO} ".xpm"
    !insertmacro ${MACRO} ".ttf"
    !insertmacro ${MACRO} ".otf"
    !insertmacro ${MACRO} ".ttc"
    !insertmacro ${MACRO} ".card"
!macroend

!macro OfferType EXTENSION
    WriteRegStr HKCU "${CLASSES}\Applications\${PROGRAM}\SupportedTypes" "${EXTENSION}" ""
    WriteRegStr HKCU "${CLASSES}\${EXTENSION}\OpenWithProgids" "${APP_ID}" ""
!macroend

!macro WithdrawType EXTENSION
    DeleteRegValue HKCU "${CLASSES}\${EXTENSION}\OpenWithProgids" "${APP_ID}"
    DeleteRegKey /ifempty /ifnovalues HKCU "${CLASSES}\${EXTENSION}\OpenWithProgids"
    DeleteRegKey /ifempty /ifnovalues HKCU "${CLASSES}\${EXTENSION}"
!macroend

# Tells running programs (Explorer, new consoles) that the user's PATH or file types changed.
!macro AnnounceChanges
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Section
    SetShellVarContext current
    !include "${STAGE}\install.nsh"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    # The shortcut's working folder is the one current when it is made: the samples, so the menu
    # starts the program with the sample card.
    SetOutPath "$INSTDIR\samples"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
    SetOutPath "$INSTDIR"

    WriteRegStr HKCU "${CLASSES}\Applications\${PROGRAM}" "FriendlyAppName" "${NAME}"
    WriteRegStr HKCU "${CLASSES}\Applications\${PROGRAM}\shell\open\command" "" \
        '"$INSTDIR\${PROGRAM}" "%1"'
    WriteRegStr HKCU "${CLASSES}\${APP_ID}" "" "${NAME}"
    WriteRegStr HKCU "${CLASSES}\${APP_ID}\DefaultIcon" "" "$INSTDIR\${PROGRAM},0"
    WriteRegStr HKCU "${CLASSES}\${APP_ID}\shell\open\command" "" '"$INSTDIR\${PROGRAM}" "%1"'
    !insertmacro ForEachType OfferType

    # `newyear-card` in a new console: the folder holds newyear-card.com, which the console takes
    # first.
    ReadRegStr $0 HKCU "Environment" "Path"
    ${If} $0 == ""
        WriteRegExpandStr HKCU "Environment" "Path" "$INSTDIR"
    ${Else}
        WriteRegExpandStr HKCU "Environment" "Path" "$0;$INSTDIR"
    ${EndIf}

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    !insertmacro AnnounceChanges
SectionEnd

# The user's PATH without the entries that name the installed folder; the others stay as they
# were, in their order.
Function un.WithdrawFromPath
    ReadRegStr $0 HKCU "Environment" "Path"
    StrCpy $1 ""  # the PATH being rebuilt
    StrCpy $2 ""  # the entry being read
    StrLen $3 $0
    StrCpy $4 0   # the position in the PATH
    ${DoWhile} $4 <= $3
        StrCpy $5 $0 1 $4
        ${If} $5 == ";"
        ${OrIf} $4 == $3
            ${If} $2 != "$INSTDIR"
            ${AndIf} $2 != ""
                ${If} $1 == ""
                    StrCpy $1 $2
                ${Else}
                    StrCpy $1 "$1;$2"
                ${EndIf}
            ${EndIf}
            StrCpy $2 ""
        ${Else}
            StrCpy $2 "$2$5"
        ${EndIf}
        IntOp $4 $4 + 1
    ${Loop}
    ${If} $1 == ""
        DeleteRegValue HKCU "Environment" "Path"
    ${Else}
        WriteRegExpandStr HKCU "Environment" "Path" $1
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "${SHORTCUT}"
    !insertmacro ForEachType WithdrawType
    DeleteRegKey HKCU "${CLASSES}\Applications\${PROGRAM}"
    DeleteRegKey HKCU "${CLASSES}\${APP_ID}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    Call un.WithdrawFromPath
    !include "${STAGE}\remove.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    # What the install made above its own, when it is empty: a new user has no Programs folder,
    # no Applications and no Uninstall keys.
    RMDir "$LOCALAPPDATA\Programs"
    DeleteRegKey /ifempty /ifnovalues HKCU "${CLASSES}\Applications"
    DeleteRegKey /ifempty /ifnovalues HKCU "${CLASSES}"
    DeleteRegKey /ifempty /ifnovalues HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
    !insertmacro AnnounceChanges
SectionEnd
