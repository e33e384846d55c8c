/*
 * Names the settings-tree nodes and properties, the template folders, the file extensions and the
 * default template files. Each is an inline constant, so every translation unit shares one object.
 * The text of each is what stored files hold: changing a spelling makes an existing file read as
 * if that node or property were missing, and TreeValidate then adds it again with its default.
 */
#pragma once

#include <juce_core/juce_core.h>

// Every node type and property name of the settings tree, spelled as stored
// (irregular spellings included: stored files depend on them).

// Node types
inline const juce::Identifier iappData { "APPDATA" };
inline const juce::Identifier iTheme { "THEME" };
inline const juce::Identifier iColours { "COLOURS" };
inline const juce::Identifier iPreset { "PRESET" };
inline const juce::Identifier iOptions { "OPTIONS" };
inline const juce::Identifier iParams { "PARAMS" };
inline const juce::Identifier iPan { "PAN" };
inline const juce::Identifier iVol { "VOL" };
inline const juce::Identifier iRel { "REL" };
inline const juce::Identifier iFolders { "FOLDERS" };
inline const juce::Identifier iFolder { "FOLDER" };
// Lower case, unlike the other node types.
inline const juce::Identifier iPad { "pad" };
inline const juce::Identifier iPadLabels { "PADLABELS" };
inline const juce::Identifier iTemplates { "TEMPLATES" };
// This and the next four are the children of TEMPLATES, one per output format, in mixed case; the
// last is capitalised.
inline const juce::Identifier iMpc { "mpc" };
inline const juce::Identifier iLive { "live" };
inline const juce::Identifier iSpeedrum { "speedrum" };
inline const juce::Identifier iTalDrum { "talDrum" };
inline const juce::Identifier iSitala { "Sitala" };
// Children of OUTPUTS, one per format, each holding the three scale factors below.
inline const juce::Identifier iOutputs { "OUTPUTS" };
inline const juce::Identifier iOutputMpc { "outputMpc" };
inline const juce::Identifier iOutputLive { "outputLive" };
inline const juce::Identifier iOutputSpeedrum { "outputSpeedrum" };
inline const juce::Identifier iOutputTalDrum { "outputTalDrum" };
inline const juce::Identifier iOutputSitala { "outputSitala" };

// Root properties
inline const juce::Identifier iName { "name" };
inline const juce::Identifier iLastPosition { "lastPosition" };
inline const juce::Identifier iToolTipEnable { "toolTipEnable" };
inline const juce::Identifier iLoadPresetFolders { "loadPresetFolders" };
inline const juce::Identifier iPresetRefresh { "presetRefresh" };
// Stored with the double c; the constant's own name has a single one.
inline const juce::Identifier iProcessingPanelID { "proccessingPanelId" };
inline const juce::Identifier iBlankMessage { "blankMessage" };
inline const juce::Identifier iSave { "save" };
inline const juce::Identifier iRefreshFileCount { "refreshFileCount" };
inline const juce::Identifier iCurrentpanel { "currentPanel" };
inline const juce::Identifier iMessage { "message" };
inline const juce::Identifier iUpdate { "update" };
inline const juce::Identifier iClear { "clear" };

// OPTIONS
inline const juce::Identifier iMpcOutputPath { "mpcOutputPath" };
// Stored as "liveCollectionName", not under the constant's name.
inline const juce::Identifier iCollectionName { "liveCollectionName" };
inline const juce::Identifier iPadsTotal { "padsTotal" };
inline const juce::Identifier iExportTotal { "exportTotal" };
inline const juce::Identifier iMpcEnable { "mpcEnable" };
inline const juce::Identifier iLiveEnable { "liveEnable" };
inline const juce::Identifier iVolEnable { "volEnable" };
inline const juce::Identifier iPanEnable { "panEnable" };
inline const juce::Identifier iRelEnable { "relEnable" };
// Stored as "copySamples", with no format in its text, unlike the copy flags of the other formats.
inline const juce::Identifier iCopyLiveSamples { "copySamples" };
inline const juce::Identifier iCopySpeedrumSamples { "copySpeedrumSamples" };
// Stored as "numericName".
inline const juce::Identifier iNumeric { "numericName" };
inline const juce::Identifier iRandomName { "randomName" };
inline const juce::Identifier iSourceDirectory { "sourceDirectory" };
inline const juce::Identifier iSamEnable { "samEnable" };
inline const juce::Identifier iOutputOverwrite { "outputOverwrite" };
inline const juce::Identifier iOutputPrepend { "outputPrepend" };
inline const juce::Identifier iSpeedrumEnable { "speedrumEnable" };
inline const juce::Identifier iSpeedrumOutputPath { "speedrumOutputPath" };
inline const juce::Identifier iTalDrumEnable { "talDrumEnable" };
inline const juce::Identifier iTalDrumOutputPath { "talDrumOutputPath" };
inline const juce::Identifier iCopyTalDrumSamples { "copyTalDrumSamples" };
inline const juce::Identifier iSitalaEnable { "sitalaEnable" };
inline const juce::Identifier iSitalaOutputPath { "sitalaOutputPath" };
inline const juce::Identifier iCopySitalaSamples { "copySitalaSamples" };
inline const juce::Identifier iEmbedSitalaSamples { "embedSitalaSamples" };

// Pad ranges
inline const juce::Identifier iMin { "min" };
// Together with min, the two bounds of each range in a PARAMS list.
inline const juce::Identifier iMax { "max" };

// FOLDERS / FOLDER / pad
inline const juce::Identifier iBytesDisplay { "bytesDisplay" };
// Stored as "total".
inline const juce::Identifier iWavTotal { "total" };
// The same text as iName, so both constants name one property.
inline const juce::Identifier iDirName { "name" };
inline const juce::Identifier iDirPath { "path" };
// Stored as "totalBytes", not "bytes".
inline const juce::Identifier iBytes { "totalBytes" };
// Stored as "val".
inline const juce::Identifier iPadVal { "val" };

// TEMPLATES children
inline const juce::Identifier iMode { "mode" };

// OUTPUTS children
inline const juce::Identifier iScaleVol { "scaleVol" };
// Together with scaleVol and scaleRel, one of the three factors checkOutput keeps under each
// OUTPUTS child.
inline const juce::Identifier iScalePan { "scalePan" };
inline const juce::Identifier iScaleRel { "scaleRel" };

// Names that are not tree properties
inline const juce::Identifier iButtonId { "buttonID" };
// Folder names rather than tree keys; one holds a space, and one has the same text as iSitala.
inline const juce::Identifier iTemplateFolderMpc { "MPC" };
inline const juce::Identifier iTemplateFolderLive { "Ableton Live" };
inline const juce::Identifier iTemplateFolderSpeedrum { "Speedrum" };
inline const juce::Identifier iTemplateFolderTalDrum { "Tal-Drum" };
inline const juce::Identifier iTemplateFolderSitala { "Sitala" };

// Extensions without their leading dot, one per format, in the order of the template folders.
inline const juce::String iExtMpc { "xpm" };
inline const juce::String iExtLive { "adg" };
inline const juce::String iExtSpeedrum { "speedkit" };
inline const juce::String iExtTalDrum { "taldrum" };
inline const juce::String iExtSitala { "sitala" };

// Each default template is "000 Default Template." followed by the matching extension above.
inline const juce::String defaultTemplateMpc { "000 Default Template.xpm" };
inline const juce::String defaultTemplateLive { "000 Default Template.adg" };
inline const juce::String defaultTemplateSpeedrum { "000 Default Template.speedkit" };
inline const juce::String defaultTemplateTalDrum { "000 Default Template.taldrum" };
inline const juce::String defaultTemplateSitala { "000 Default Template.sitala" };
