// The control ids of the four spelling dialogs, shared by the engine that
// fills them and the windows that show them.
#pragma once

namespace vantrel::spellids {

// DialogId() returns one of these four numbers, so code that handles several dialogs can tell them
// apart by it before it reads any control id.
inline constexpr int kCheckSpellingTemplate = 120;
inline constexpr int kDictionariesTemplate = 121;
inline constexpr int kOptionsTemplate = 122;
inline constexpr int kNewDictionaryTemplate = 123;

// These two carry the values that Win32 gives the standard OK and Cancel buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int kHelp = 1055;

// "Check Spelling"
inline constexpr int kIgnore = 1001;
// Control ids are unique only inside one dialog. 1002 is this button in "Check Spelling" but
// kFiles in "Dictionaries", and 1001 is kIgnore here and kWords there, so an id means nothing
// without its dialog.
inline constexpr int kIgnoreAll = 1002;
inline constexpr int kAdd = 1007;
inline constexpr int kChange = 1004;
inline constexpr int kChangeAll = 1006;
inline constexpr int kSuggest = 1008;
inline constexpr int kUndo = 1009;
inline constexpr int kOptions = 1031;
inline constexpr int kDictionaries = 1015;
inline constexpr int kConsiderLabel = 1011;
inline constexpr int kProblemWord = 1012;
inline constexpr int kSuggestionsLabel = 1033;
inline constexpr int kSuggestions = 1010;
inline constexpr int kAddWordsToLabel = 1034;
inline constexpr int kAddWordsTo = 1013;
inline constexpr int kHiddenInfo = 1050;

// "Dictionaries"
inline constexpr int kWordsLabel = 1035;
inline constexpr int kWords = 1001;
inline constexpr int kOtherWord = 1057;
inline constexpr int kAddWord = 1014;
inline constexpr int kDeleteWord = 1016;
inline constexpr int kImport = 1024;
// 1025 is also kOptIgnoreNumbersBox in "Options", so a handler shared by both dialogs must look at
// the template first.
inline constexpr int kExport = 1025;
inline constexpr int kAction = 1058;
inline constexpr int kFilesLabel = 1036;
inline constexpr int kFiles = 1002;
inline constexpr int kAddFile = 1003;
inline constexpr int kNewFile = 1017;
inline constexpr int kRemoveFile = 1005;
inline constexpr int kLanguageLabel = 1037;
inline constexpr int kLanguage = 1029;

// "Options"
inline constexpr int kOptIgnoreCapitalizedBox = 1021;
// The Box names are control ids, to be passed to IsChecked or SetChecked. The similarly named kOpt
// constants in SpellEngine.h are bits of the option word: kOptCaseSensitiveBox is control 1041,
// while kOptCaseSensitive is 0x0040.
inline constexpr int kOptIgnoreAllCapsBox = 1028;
inline constexpr int kOptIgnoreNumbersBox = 1025;
inline constexpr int kOptIgnoreMixedCaseBox = 1044;
inline constexpr int kOptIgnoreDomainsBox = 1046;
inline constexpr int kOptReportDoubledBox = 1022;
inline constexpr int kOptCaseSensitiveBox = 1041;
inline constexpr int kOptPhoneticBox = 1042;
inline constexpr int kOptTypographicalBox = 1045;
inline constexpr int kOptSplitWordsBox = 1043;
inline constexpr int kOptAutoCorrectBox = 1050;
inline constexpr int kOptMainLanguage = 1059;
inline constexpr int kOptFast = 1051;
inline constexpr int kOptModerate = 1052;
inline constexpr int kOptSlow = 1053;

// "New Dictionary"
inline constexpr int kNewFileNameLabel = 1039;
inline constexpr int kNewFileName = 1027;
// Shares 1028 with kOptIgnoreAllCapsBox, as kNewLanguageLabel shares 1037 with kLanguageLabel.
inline constexpr int kBrowse = 1028;
inline constexpr int kNewLanguageLabel = 1037;
inline constexpr int kNewLanguage = 1023;

}  // namespace vantrel::spellids
