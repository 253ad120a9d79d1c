// The ids of the theme's bitmaps (resources/bitmaps.txt) by name: the code
// names a bitmap by these, never by its number. One name per id; the
// sections follow the table. foundation_ids_test checks that the two agree.
#pragma once

#include <cstdint>

namespace vantrel {

// Message-box buttons, four faces each: normal, pressed, focused, disabled.
inline constexpr uint32_t kBitmapOkButton = 256;
// The four faces run 256 to 259 in the order normal, pressed, focused, disabled. Other buttons
// below keep theirs in other orders, so a face has to be picked by its name and not by adding an
// offset to the normal id.
inline constexpr uint32_t kBitmapOkButtonPressed = 257;
inline constexpr uint32_t kBitmapOkButtonFocused = 258;
inline constexpr uint32_t kBitmapOkButtonDisabled = 259;
// The Cancel row of kMessageButtons takes these four and has a null caption, so the picture is
// what tells the user what the button does. Swapping an id here changes the visible label, not
// just the look.
inline constexpr uint32_t kBitmapCancelButton = 7000;
inline constexpr uint32_t kBitmapCancelButtonPressed = 7001;
inline constexpr uint32_t kBitmapCancelButtonFocused = 7002;
inline constexpr uint32_t kBitmapCancelButtonDisabled = 7003;
// No row of kMessageButtons uses this set, so no message-box flag brings it up. The numbers 8000
// to 8003 are string ids as well; both tables use plain uint32_t, and the compiler accepts one
// kind in place of the other.
inline constexpr uint32_t kBitmapPropertiesButton = 8000;
inline constexpr uint32_t kBitmapPropertiesButtonPressed = 8001;
inline constexpr uint32_t kBitmapPropertiesButtonFocused = 8002;
inline constexpr uint32_t kBitmapPropertiesButtonDisabled = 8003;
// From here to the No button the pressed face is the lowest id of a set: 7100 pressed, 7101
// focused, 7102 normal, 7103 disabled. Normal + 1, which is the pressed face of OK, would give the
// disabled face here.
inline constexpr uint32_t kBitmapStopButton = 7102;
inline constexpr uint32_t kBitmapStopButtonPressed = 7100;
inline constexpr uint32_t kBitmapStopButtonFocused = 7101;
inline constexpr uint32_t kBitmapStopButtonDisabled = 7103;
// These are the faces of kMessageButtonChoiceA, as the Stop set is of kMessageButtonChoiceB. The
// flags stand for a caller's own choice, but the pictures are fixed in kMessageButtons, so a new
// picture shows wherever the flag is used.
inline constexpr uint32_t kBitmapSkipButton = 7106;
inline constexpr uint32_t kBitmapSkipButtonPressed = 7104;
inline constexpr uint32_t kBitmapSkipButtonFocused = 7105;
inline constexpr uint32_t kBitmapSkipButtonDisabled = 7107;
// The set starts at 7112 and not right after Skip: 7108 to 7111 have no name here, so stepping by
// 4 from Skip does not reach Try Again.
inline constexpr uint32_t kBitmapTryAgainButton = 7114;
inline constexpr uint32_t kBitmapTryAgainButtonPressed = 7112;
inline constexpr uint32_t kBitmapTryAgainButtonFocused = 7113;
inline constexpr uint32_t kBitmapTryAgainButtonDisabled = 7115;
inline constexpr uint32_t kBitmapYesButton = 7118;
inline constexpr uint32_t kBitmapYesButtonPressed = 7116;
inline constexpr uint32_t kBitmapYesButtonFocused = 7117;
inline constexpr uint32_t kBitmapYesButtonDisabled = 7119;
inline constexpr uint32_t kBitmapNoButton = 7122;
inline constexpr uint32_t kBitmapNoButtonPressed = 7120;
inline constexpr uint32_t kBitmapNoButtonFocused = 7121;
inline constexpr uint32_t kBitmapNoButtonDisabled = 7123;

// Wizard pages and step tabs.
inline constexpr uint32_t kStepCornerTopLeft = 6000;
// Three corners are named, and the next number, 6003, is kBitmapLineDone. A loop over four corners
// from 6000 would draw the done mark of a send line as the last one.
inline constexpr uint32_t kStepCornerTopRight = 6001;
inline constexpr uint32_t kStepCornerBottomLeft = 6002;
inline constexpr uint32_t kBitmapStepPending = 6030;
inline constexpr uint32_t kBitmapStepDone = 6031;
// The lines of the encrypt-and-send step: pending, sub-line pending, done.
inline constexpr uint32_t kBitmapLinePending = 6034;
inline constexpr uint32_t kBitmapSubLinePending = 6035;
// The two pending marks have a single done mark beside them, far below by number. For a step tab
// pending + 1 is done, 6030 to 6031, but here 6034 + 1 is the pending mark of a sub-line.
inline constexpr uint32_t kBitmapLineDone = 6003;

// Background patterns of the six theme brushes.
inline constexpr uint32_t kBitmapDotsPattern = 6018;
inline constexpr uint32_t kBitmapPaperPattern = 6039;
// Three patterns are named for six brushes, so the number of a brush cannot serve as an offset to
// its pattern.
inline constexpr uint32_t kBitmapHatchPattern = 6207;

// The palette, one pixel per colour of resources/palette.txt.
inline constexpr uint32_t kBitmapPalette = 6208;

// Decoration of the main view, below the navigation buttons.
inline constexpr uint32_t kBitmapProgramNameLabel = 6037;

// The e-mail ID picture in a message body being written.
inline constexpr uint32_t kBitmapEmailIdPicture = 2073;
// Its toggle button: without and with the picture, each plain and focused.
inline constexpr uint32_t kBitmapPictureToggleOff = 2065;
// The picture adds 1 and the focus adds 2, so with both the id is 2065 + 1 + 2 = 2068. This is not
// the four-face order of the push buttons: 2066 is the second state, not a pressed face.
inline constexpr uint32_t kBitmapPictureToggleOn = 2066;
inline constexpr uint32_t kBitmapPictureToggleOffFocused = 2067;
inline constexpr uint32_t kBitmapPictureToggleOnFocused = 2068;

// Icons of the message boxes.
inline constexpr uint32_t kMessageIcon = 10060;
inline constexpr uint32_t kWaitIcon = 10061;

// The size grip of the resizable dialogs.
inline constexpr uint32_t kSizeGripBitmap = 6036;

// Wizard step buttons, four faces each: normal, pressed, focused, disabled.
inline constexpr uint32_t kBitmapContinueButton = 6050;
inline constexpr uint32_t kBitmapContinueButtonPressed = 6051;
inline constexpr uint32_t kBitmapContinueButtonFocused = 6052;
inline constexpr uint32_t kBitmapContinueButtonDisabled = 6053;
// Unlike Continue, this set has its pressed face lowest: 288 pressed, 289 focused, 290 normal, 291
// disabled. The section has no order that holds for all its buttons.
inline constexpr uint32_t kBitmapSelectAllButton = 290;
inline constexpr uint32_t kBitmapSelectAllButtonPressed = 288;
inline constexpr uint32_t kBitmapSelectAllButtonFocused = 289;
inline constexpr uint32_t kBitmapSelectAllButtonDisabled = 291;
// Import All, More and Done fill 7012 to 7023 without a gap, each with normal first. One step past
// a disabled face is the next button: 7015 + 1 is the normal face of More.
inline constexpr uint32_t kBitmapImportAllButton = 7012;
inline constexpr uint32_t kBitmapImportAllButtonPressed = 7013;
inline constexpr uint32_t kBitmapImportAllButtonFocused = 7014;
inline constexpr uint32_t kBitmapImportAllButtonDisabled = 7015;
inline constexpr uint32_t kBitmapMoreButton = 7016;
inline constexpr uint32_t kBitmapMoreButtonPressed = 7017;
inline constexpr uint32_t kBitmapMoreButtonFocused = 7018;
inline constexpr uint32_t kBitmapMoreButtonDisabled = 7019;
inline constexpr uint32_t kBitmapDoneButton = 7020;
inline constexpr uint32_t kBitmapDoneButtonPressed = 7021;
inline constexpr uint32_t kBitmapDoneButtonFocused = 7022;
inline constexpr uint32_t kBitmapDoneButtonDisabled = 7023;

// Lists: the sort marks of a header and the images of address-list rows.
inline constexpr uint32_t kSortMarkDescending = 3026;
// Ascending is the higher id of the two. Just below the pair, 3024 and 3025 are row images of the
// drafts list, so an offset that is off by one still names a picture, only the wrong one.
inline constexpr uint32_t kSortMarkAscending = 3027;
inline constexpr uint32_t kBitmapInvited = 10046;
inline constexpr uint32_t kBitmapGroup = 10048;
// This id lies between the invited and the group image, 10046 and 10048, but is named for the
// legend. A range from 10046 to 10048 therefore takes in more than the images of rows.
inline constexpr uint32_t kBitmapNotifiedLegend = 10047;
inline constexpr uint32_t kBitmapAddressBookHeader = 6203;

// Start-up: the splash and About picture, the No Signature and About buttons.
inline constexpr uint32_t kProgramPicture = 6080;
// Create fills 244 to 247 and Import 252 to 255. The four ids between them are the Go Website
// button of the Version Out Of Date dialog, so neither set can grow in place.
inline constexpr uint32_t kBitmapCreateButton = 244;
inline constexpr uint32_t kBitmapCreateButtonPressed = 245;
inline constexpr uint32_t kBitmapCreateButtonFocused = 246;
inline constexpr uint32_t kBitmapCreateButtonDisabled = 247;
inline constexpr uint32_t kBitmapImportButton = 252;
inline constexpr uint32_t kBitmapImportButtonPressed = 253;
inline constexpr uint32_t kBitmapImportButtonFocused = 254;
inline constexpr uint32_t kBitmapImportButtonDisabled = 255;
// The About box has OK faces of its own, apart from those of the message boxes at 256 and of the
// spelling dialogs at 353 to 356. A new look for OK means changing three sets.
inline constexpr uint32_t kBitmapAboutOkButton = 280;
inline constexpr uint32_t kBitmapAboutOkButtonPressed = 281;
inline constexpr uint32_t kBitmapAboutOkButtonFocused = 282;
inline constexpr uint32_t kBitmapAboutOkButtonDisabled = 283;

// The navigation bar of the main view: a face per button, normal and selected,
// and a second decoration below 6037.
inline constexpr uint32_t kBitmapNavComposeButton = 6040;
inline constexpr uint32_t kBitmapNavComposeButtonSelected = 6041;
inline constexpr uint32_t kBitmapNavReadButton = 6042;
inline constexpr uint32_t kBitmapNavReadButtonSelected = 6043;
// From here the selected face has the lower id. Compose and Read have normal first, 6040 and 6041,
// 6042 and 6043, but this button is 6044 selected and 6045 normal. Normal + 1 would give 6046, the
// selected Drafts button.
inline constexpr uint32_t kBitmapNavAddressBookButton = 6045;
inline constexpr uint32_t kBitmapNavAddressBookButtonSelected = 6044;
inline constexpr uint32_t kBitmapNavDraftsButton = 6047;
inline constexpr uint32_t kBitmapNavDraftsButtonSelected = 6046;
inline constexpr uint32_t kBitmapSecureLabel = 6038;

// The signature-phrase dialog's picture.
inline constexpr uint32_t kBitmapPhrasePicture = 6033;

// The Error Sending dialog: the button that sends by the relay.
inline constexpr uint32_t kBitmapUseRelayButton = 286;
inline constexpr uint32_t kBitmapUseRelayButtonPressed = 284;
inline constexpr uint32_t kBitmapUseRelayButtonFocused = 285;
inline constexpr uint32_t kBitmapUseRelayButtonDisabled = 287;
// The notify wizard's sign step: the button that sends the invitations.
inline constexpr uint32_t kBitmapSendButton = 6100;
// The same four numbers are tab captions in StringIds.h, with kStrSendTab at 6100 and
// kStrOptionsTab at 6103. Only the name shows which table is meant.
inline constexpr uint32_t kBitmapSendButtonPressed = 6101;
inline constexpr uint32_t kBitmapSendButtonFocused = 6102;
inline constexpr uint32_t kBitmapSendButtonDisabled = 6103;

// The Version Out Of Date dialog.
inline constexpr uint32_t kBitmapGoWebsiteButton = 248;
inline constexpr uint32_t kBitmapGoWebsiteButtonPressed = 249;
inline constexpr uint32_t kBitmapGoWebsiteButtonFocused = 250;
inline constexpr uint32_t kBitmapGoWebsiteButtonDisabled = 251;

// Spelling dialogs' buttons, four faces each: normal, pressed, focused, disabled.
inline constexpr uint32_t kBitmapSpellingOkButton = 356;
// No other set here has this order: 353 pressed, 354 disabled, 355 focused, 356 normal. With the
// offsets of the Cancel set below, the focused and disabled faces would change places.
inline constexpr uint32_t kBitmapSpellingOkButtonPressed = 353;
inline constexpr uint32_t kBitmapSpellingOkButtonFocused = 355;
inline constexpr uint32_t kBitmapSpellingOkButtonDisabled = 354;
// This is the usual order of the spelling sets, with normal last: 329 pressed, 330 focused, 331
// disabled, 332 normal. Eighteen of the twenty buttons keep it; OK and Add do not.
inline constexpr uint32_t kBitmapSpellingCancelButton = 332;
inline constexpr uint32_t kBitmapSpellingCancelButtonPressed = 329;
inline constexpr uint32_t kBitmapSpellingCancelButtonFocused = 330;
inline constexpr uint32_t kBitmapSpellingCancelButtonDisabled = 331;
inline constexpr uint32_t kBitmapSpellingHelpButton = 324;
inline constexpr uint32_t kBitmapSpellingHelpButtonPressed = 321;
inline constexpr uint32_t kBitmapSpellingHelpButtonFocused = 322;
inline constexpr uint32_t kBitmapSpellingHelpButtonDisabled = 323;
inline constexpr uint32_t kBitmapSpellingIgnoreButton = 336;
inline constexpr uint32_t kBitmapSpellingIgnoreButtonPressed = 333;
inline constexpr uint32_t kBitmapSpellingIgnoreButtonFocused = 334;
inline constexpr uint32_t kBitmapSpellingIgnoreButtonDisabled = 335;
inline constexpr uint32_t kBitmapSpellingIgnoreAllButton = 340;
inline constexpr uint32_t kBitmapSpellingIgnoreAllButtonPressed = 337;
inline constexpr uint32_t kBitmapSpellingIgnoreAllButtonFocused = 338;
inline constexpr uint32_t kBitmapSpellingIgnoreAllButtonDisabled = 339;
// Add has an order of its own: 325 focused, 326 normal, 327 pressed, 328 disabled. Taking normal -
// 3 for the pressed face, as its neighbours allow, would give 323, the disabled face of Help.
inline constexpr uint32_t kBitmapSpellingAddButton = 326;
inline constexpr uint32_t kBitmapSpellingAddButtonPressed = 327;
inline constexpr uint32_t kBitmapSpellingAddButtonFocused = 325;
inline constexpr uint32_t kBitmapSpellingAddButtonDisabled = 328;
inline constexpr uint32_t kBitmapSpellingChangeButton = 344;
inline constexpr uint32_t kBitmapSpellingChangeButtonPressed = 341;
inline constexpr uint32_t kBitmapSpellingChangeButtonFocused = 342;
inline constexpr uint32_t kBitmapSpellingChangeButtonDisabled = 343;
inline constexpr uint32_t kBitmapSpellingChangeAllButton = 348;
inline constexpr uint32_t kBitmapSpellingChangeAllButtonPressed = 345;
inline constexpr uint32_t kBitmapSpellingChangeAllButtonFocused = 346;
inline constexpr uint32_t kBitmapSpellingChangeAllButtonDisabled = 347;
inline constexpr uint32_t kBitmapSpellingSuggestButton = 352;
inline constexpr uint32_t kBitmapSpellingSuggestButtonPressed = 349;
inline constexpr uint32_t kBitmapSpellingSuggestButtonFocused = 350;
inline constexpr uint32_t kBitmapSpellingSuggestButtonDisabled = 351;
// The lowest set of the spelling block. The twenty sets fill 309 to 388 without a gap, 20 x 4 = 80
// ids, but the names above are not in number order: Undo, Options, Dictionaries and Help come
// first by number.
inline constexpr uint32_t kBitmapSpellingUndoButton = 312;
inline constexpr uint32_t kBitmapSpellingUndoButtonPressed = 309;
inline constexpr uint32_t kBitmapSpellingUndoButtonFocused = 310;
inline constexpr uint32_t kBitmapSpellingUndoButtonDisabled = 311;
inline constexpr uint32_t kBitmapSpellingOptionsButton = 316;
inline constexpr uint32_t kBitmapSpellingOptionsButtonPressed = 313;
inline constexpr uint32_t kBitmapSpellingOptionsButtonFocused = 314;
inline constexpr uint32_t kBitmapSpellingOptionsButtonDisabled = 315;
inline constexpr uint32_t kBitmapSpellingDictionariesButton = 320;
inline constexpr uint32_t kBitmapSpellingDictionariesButtonPressed = 317;
inline constexpr uint32_t kBitmapSpellingDictionariesButtonFocused = 318;
inline constexpr uint32_t kBitmapSpellingDictionariesButtonDisabled = 319;
// From here to Browse names and numbers rise together. Add Word is neither the Add button at 325
// to 328 nor Add File at 373 to 376.
inline constexpr uint32_t kBitmapSpellingAddWordButton = 360;
inline constexpr uint32_t kBitmapSpellingAddWordButtonPressed = 357;
inline constexpr uint32_t kBitmapSpellingAddWordButtonFocused = 358;
inline constexpr uint32_t kBitmapSpellingAddWordButtonDisabled = 359;
inline constexpr uint32_t kBitmapSpellingDeleteWordButton = 364;
inline constexpr uint32_t kBitmapSpellingDeleteWordButtonPressed = 361;
inline constexpr uint32_t kBitmapSpellingDeleteWordButtonFocused = 362;
inline constexpr uint32_t kBitmapSpellingDeleteWordButtonDisabled = 363;
inline constexpr uint32_t kBitmapSpellingImportButton = 368;
inline constexpr uint32_t kBitmapSpellingImportButtonPressed = 365;
inline constexpr uint32_t kBitmapSpellingImportButtonFocused = 366;
inline constexpr uint32_t kBitmapSpellingImportButtonDisabled = 367;
inline constexpr uint32_t kBitmapSpellingExportButton = 372;
inline constexpr uint32_t kBitmapSpellingExportButtonPressed = 369;
inline constexpr uint32_t kBitmapSpellingExportButtonFocused = 370;
inline constexpr uint32_t kBitmapSpellingExportButtonDisabled = 371;
inline constexpr uint32_t kBitmapSpellingAddFileButton = 376;
inline constexpr uint32_t kBitmapSpellingAddFileButtonPressed = 373;
inline constexpr uint32_t kBitmapSpellingAddFileButtonFocused = 374;
inline constexpr uint32_t kBitmapSpellingAddFileButtonDisabled = 375;
inline constexpr uint32_t kBitmapSpellingNewFileButton = 380;
inline constexpr uint32_t kBitmapSpellingNewFileButtonPressed = 377;
inline constexpr uint32_t kBitmapSpellingNewFileButtonFocused = 378;
inline constexpr uint32_t kBitmapSpellingNewFileButtonDisabled = 379;
inline constexpr uint32_t kBitmapSpellingRemoveFileButton = 384;
inline constexpr uint32_t kBitmapSpellingRemoveFileButtonPressed = 381;
inline constexpr uint32_t kBitmapSpellingRemoveFileButtonFocused = 382;
inline constexpr uint32_t kBitmapSpellingRemoveFileButtonDisabled = 383;
inline constexpr uint32_t kBitmapSpellingBrowseButton = 388;
inline constexpr uint32_t kBitmapSpellingBrowseButtonPressed = 385;
inline constexpr uint32_t kBitmapSpellingBrowseButtonFocused = 386;
inline constexpr uint32_t kBitmapSpellingBrowseButtonDisabled = 387;

// The group dialogs' Add and Remove buttons, the Lookup dialog's To and Cc.
inline constexpr uint32_t kBitmapAddButton = 242;
inline constexpr uint32_t kBitmapAddButtonPressed = 243;
inline constexpr uint32_t kBitmapAddButtonFocused = 240;
inline constexpr uint32_t kBitmapAddButtonDisabled = 241;
// Remove does not share the order of Add beside it. Add has focused lowest, 240, then disabled,
// normal and pressed; Remove runs normal, pressed, focused, disabled from 264. Code that treats
// them as a pair has to name all eight ids.
inline constexpr uint32_t kBitmapRemoveButton = 264;
inline constexpr uint32_t kBitmapRemoveButtonPressed = 265;
inline constexpr uint32_t kBitmapRemoveButtonFocused = 266;
inline constexpr uint32_t kBitmapRemoveButtonDisabled = 267;
// To and Cc keep the order of the group dialogs' Add, with focused lowest: 296 to 299 and 300 to
// 303. Each Cc face is the matching To face + 4.
inline constexpr uint32_t kBitmapLookupToButton = 298;
inline constexpr uint32_t kBitmapLookupToButtonPressed = 299;
inline constexpr uint32_t kBitmapLookupToButtonFocused = 296;
inline constexpr uint32_t kBitmapLookupToButtonDisabled = 297;
inline constexpr uint32_t kBitmapLookupCcButton = 302;
inline constexpr uint32_t kBitmapLookupCcButtonPressed = 303;
inline constexpr uint32_t kBitmapLookupCcButtonFocused = 300;
inline constexpr uint32_t kBitmapLookupCcButtonDisabled = 301;

// The save-as-draft wizard's option step.
inline constexpr uint32_t kBitmapDraftEncrypted = 6205;
inline constexpr uint32_t kBitmapDraftPlain = 6206;

// The Read view: the status icons by class and the receipt banner's icon.
inline constexpr uint32_t kBitmapStatusNone = 3039;
// The six status ids fill 3039 to 3044, but not in the order of the names: by number they are
// none, bad, no connection, changed, good, doubtful. A status class has to be mapped to a name,
// not added to 3039.
inline constexpr uint32_t kBitmapStatusGood = 3043;
inline constexpr uint32_t kBitmapStatusNoConnection = 3041;
inline constexpr uint32_t kBitmapStatusChanged = 3042;
inline constexpr uint32_t kBitmapStatusBad = 3040;
inline constexpr uint32_t kBitmapStatusDoubtful = 3044;
inline constexpr uint32_t kBitmapReceiptBanner = 2161;

// The drafts view: its buttons' four faces, the drafts list's row images
// and the legend.
inline constexpr uint32_t kBitmapDraftsUpdateButton = 2200;
// The view's four buttons fill 2200 to 2215, normal face first, with a step of 4 from one button
// to the next: 2200, 2204, 2208, 2212.
inline constexpr uint32_t kBitmapDraftsUpdateButtonPressed = 2201;
inline constexpr uint32_t kBitmapDraftsUpdateButtonFocused = 2202;
inline constexpr uint32_t kBitmapDraftsUpdateButtonDisabled = 2203;
inline constexpr uint32_t kBitmapOpenDraftButton = 2204;
inline constexpr uint32_t kBitmapOpenDraftButtonPressed = 2205;
inline constexpr uint32_t kBitmapOpenDraftButtonFocused = 2206;
inline constexpr uint32_t kBitmapOpenDraftButtonDisabled = 2207;
inline constexpr uint32_t kBitmapSendSelectedButton = 2208;
inline constexpr uint32_t kBitmapSendSelectedButtonPressed = 2209;
inline constexpr uint32_t kBitmapSendSelectedButtonFocused = 2210;
inline constexpr uint32_t kBitmapSendSelectedButtonDisabled = 2211;
inline constexpr uint32_t kBitmapDeleteSelectedButton = 2212;
inline constexpr uint32_t kBitmapDeleteSelectedButtonPressed = 2213;
inline constexpr uint32_t kBitmapDeleteSelectedButtonFocused = 2214;
inline constexpr uint32_t kBitmapDeleteSelectedButtonDisabled = 2215;
inline constexpr uint32_t kBitmapDraftRowPlain = 3024;
// In a row that is not selected an attachment adds 1: 3024 to 3025 for a plain draft, 3019 to 3020
// for an encrypted one.
inline constexpr uint32_t kBitmapDraftRowPlainAttached = 3025;
inline constexpr uint32_t kBitmapDraftRowEncrypted = 3019;
inline constexpr uint32_t kBitmapDraftRowEncryptedAttached = 3020;
// The selected rows count the other way, and an attachment takes 1 off: 3036 to 3035, 3034 to
// 3033. Nor is there a fixed step from a row to its selected image: it is 12, 10, 15 and 13 in the
// order of the names.
inline constexpr uint32_t kBitmapDraftRowPlainSelected = 3036;
inline constexpr uint32_t kBitmapDraftRowPlainAttachedSelected = 3035;
inline constexpr uint32_t kBitmapDraftRowEncryptedSelected = 3034;
inline constexpr uint32_t kBitmapDraftRowEncryptedAttachedSelected = 3033;
inline constexpr uint32_t kBitmapDraftLegendAttachment = 6209;
}  // namespace vantrel
