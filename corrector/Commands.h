#pragma once
// The main window's command ids. Each command is declared once, in the window's command table (caption,
// hint, what it runs); menus, toolbars and the key map name commands by these ids.

namespace lumi {

enum class TCommandId {
    // file list and navigation
    cmdAddFiles,
    cmdAddFolder,
    cmdChooseSaveFolder,
    cmdRemoveCurrent,
    cmdRemoveChecked,
    cmdRemoveOdd,
    cmdRemoveEven,
    cmdRemoveAll,
    cmdRemoveMenu,
    cmdCheckAll,
    cmdCheckSameFolder,
    cmdUncheckAll,
    cmdFirstFile,
    cmdLastFile,
    cmdPrevFile,
    cmdNextFile,
    // saving
    cmdSave,
    cmdSaveSameCompression,
    cmdSaveGroup3,
    cmdSaveGroup4,
    cmdSaveDeflate,
    cmdSaveJpeg,
    cmdSavePackBits,
    cmdSaveLzw,
    cmdDblClickSave,
    // options
    cmdOptions,
    // folder watching, Lumirun, printing
    cmdWatchFolder,
    cmdStartBatch,
    cmdPrint,
    // tool windows
    cmdMagnifier,
    // view
    cmdZoomFitPage,
    cmdZoomFitWidth,
    cmdZoomFitHeight,
    cmdZoomOriginal,
    cmdZoomCycle,
    cmdInvert,
    cmdAntiAliased,
    cmdCrossLine,
    cmdShowGrid,
    cmdShowOutline,
    cmdShowFixed,
    // help and close
    cmdHelp,
    cmdAbout,
    cmdCloseEditor,
    kCommandCount
};

}  // namespace lumi
