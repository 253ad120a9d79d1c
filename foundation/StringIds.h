// The ids of the string table (resources/strings.txt) by name: the code
// names a string by these, never by its number. One name per id; the
// sections follow the table. foundation_ids_test checks that the two agree.
#pragma once

#include <cstdint>

namespace vantrel {

// Help command of every dialog.
inline constexpr uint32_t kStrHelpErrorCaption = 8000;
inline constexpr uint32_t kStrHelpFileNotFound = 8001;
inline constexpr uint32_t kStrHelpNotDisplayed = 8002;

// Field labels of the form views; the widest sets the label column.
inline constexpr uint32_t kStrSubjectLabel = 10000;
inline constexpr uint32_t kStrMessageLabel = 10001;
inline constexpr uint32_t kStrAttachedLabel = 10002;

// Loading the resource packs at start-up.
inline constexpr uint32_t kStrResourceLoadErrorText = 10003;
// The text has the lower id here and 10004 lies between the two, while other pairs have the
// caption first. Text and caption have no fixed distance in this table, so both must be named.
inline constexpr uint32_t kStrResourceLoadErrorCaption = 10005;

// The user name when the logon name is not available.
inline constexpr uint32_t kDefaultUserNameStringId = 49248;

// The file dialogs: field labels and the replace question.
inline constexpr uint32_t kFileNameLabelString = 9201;
inline constexpr uint32_t kFileTypeLabelString = 9202;
inline constexpr uint32_t kReplaceQuestionString = 9203;

// Address lists: column titles and status words.
inline constexpr uint32_t kStrStatusColumn = 5505;
inline constexpr uint32_t kStrNicknameColumn = 5506;
inline constexpr uint32_t kStrEmailAddressColumn = 5507;
// The status words are not a run: inactive is 5509, active 5512 and the group word 49215. A status
// has to be mapped to a name and not added to a base id.
inline constexpr uint32_t kStrInactive = 5509;
inline constexpr uint32_t kStrActive = 5512;
inline constexpr uint32_t kStrGroup = 49215;

// Signature look-ups and the address-book store.
inline constexpr uint32_t kStrServerConnectionCaption = 8003;
inline constexpr uint32_t kStrServerConnectionText = 8004;
inline constexpr uint32_t kStrDuplicateNameText = 49180;
// The caption lies 17 above its text. The import wizard has a pair of its own for a duplicate
// nickname, 49282 and 49283, so new wording here does not reach it.
inline constexpr uint32_t kStrDuplicateNameCaption = 49197;
inline constexpr uint32_t kStrLookupTimeFormat = 49205;
inline constexpr uint32_t kStrServerErrorText = 49247;

// The proxy dialogs.
inline constexpr uint32_t kStrProxyAccessTitle = 7510;
inline constexpr uint32_t kStrProxyServerLabel = 7512;
inline constexpr uint32_t kStrProxyPortLabel = 7514;
inline constexpr uint32_t kStrProxyUserLabel = 7516;
inline constexpr uint32_t kStrProxyPasswordLabel = 7518;
inline constexpr uint32_t kStrProxyAccessText = 7519;
// The login dialog has its own user and password labels, 7532 and 7534. Wording changed in the
// access dialog's labels, 7516 and 7518, has to be changed here too if the two are to stay alike.
inline constexpr uint32_t kStrProxyLoginTitle = 7530;
inline constexpr uint32_t kStrProxyLoginUserLabel = 7532;
inline constexpr uint32_t kStrProxyLoginPasswordLabel = 7534;

// The message record and its package.
inline constexpr uint32_t kPackageMarkerString = 5008;
inline constexpr uint32_t kStrSavedDateFormat = 5115;
inline constexpr uint32_t kStrBadAddressCaption = 8150;
inline constexpr uint32_t kStrBadAddressText = 8151;

// Start-up, the splash window and the About box.
inline constexpr uint32_t kStrVersionFormat = 49239;
inline constexpr uint32_t kMakerLine = 49251;
inline constexpr uint32_t kCopyrightLine = 49240;
inline constexpr uint32_t kStrAboutTitle = 49241;
inline constexpr uint32_t kStrVantrelErrorCaption = 8005;
// The ids 49960 to 49963 are one run spread over three sections: the open fault under received
// messages, the two folder texts just below, and this one. Search the whole header, not one
// section, before taking a neighbouring number.
inline constexpr uint32_t kStrBadAddressBookText = 49963;

// Start-up and the signature manager refuse a folder of ours that others can change.
inline constexpr uint32_t kStrFolderNotPrivateText = 49961;
// A second wording of the folder refusal, so a change to what is refused has to be made in both
// texts.
inline constexpr uint32_t kStrFolderNotPrivatePlainText = 49962;

// The No Signature dialog (3050): its title and its three texts.
inline constexpr uint32_t kStrNoSignatureTitle = 3050;
// The title has the dialog's own number, but the texts are at 49901 to 49903. The ids on either
// side, 49900 and 49904, are SMTP error texts, so the run cannot grow in place.
inline constexpr uint32_t kStrNoSignatureHeading = 49901;
inline constexpr uint32_t kStrNoSignatureText = 49902;
inline constexpr uint32_t kStrNoSignatureClosing = 49903;
// Create or Import could not start the signature manager.
inline constexpr uint32_t kStrSignatureManagerNotStarted = 49905;

// The main view, the mail views' shared commands and the shell's dialogs.
inline constexpr uint32_t kStrSignatureManagerName = 5013;
inline constexpr uint32_t kStrSmtpSetupTitle = 3045;
inline constexpr uint32_t kStrSmtpRelayChoice = 4028;
inline constexpr uint32_t kStrSmtpServerChoice = 4029;
inline constexpr uint32_t kStrSmtpIdentityLabel = 5014;
inline constexpr uint32_t kStrSmtpSelectServerLabel = 5015;
inline constexpr uint32_t kStrSmtpServerLabel = 5024;
inline constexpr uint32_t kStrSmtpPortLabel = 5020;
inline constexpr uint32_t kStrSmtpIdentityTip = 4841;
inline constexpr uint32_t kStrSmtpRelayTip = 4842;
inline constexpr uint32_t kStrSmtpServerTip = 4843;
inline constexpr uint32_t kStrSmtpServerNameTip = 4844;
// The other four tips of this dialog run 4841 to 4844, but 4845 is the pass-phrase tip for a
// draft, so the port's tip is not the next number.
inline constexpr uint32_t kStrSmtpPortTip = 4850;
inline constexpr uint32_t kStrSmtpSaveErrorCaption = 8015;
inline constexpr uint32_t kStrSmtpSaveErrorText = 8016;
inline constexpr uint32_t kStrSmtpPortErrorText = 49900;
inline constexpr uint32_t kStrSmtpServerNameErrorText = 49904;
inline constexpr uint32_t kStrPhraseAddressLabel = 49230;
inline constexpr uint32_t kStrPhraseLabel = 49231;
// Opening and deleting each have a title and then a heading, 49232 and 49233, 49234 and 49235.
// These names lack the kStr prefix, as do the receipt and file-dialog strings, so a search for the
// prefix misses them.
inline constexpr uint32_t kOpenDraftTitle = 49232;
inline constexpr uint32_t kOpenDraftHeading = 49233;
inline constexpr uint32_t kDeleteDraftTitle = 49234;
inline constexpr uint32_t kDeleteDraftHeading = 49235;
// The drafts view.
inline constexpr uint32_t kStrDraftsUpdateTip = 4800;
inline constexpr uint32_t kStrOpenDraftTip = 4801;
inline constexpr uint32_t kStrSendSelectedTip = 4802;
inline constexpr uint32_t kStrDeleteSelectedTip = 4803;
inline constexpr uint32_t kStrDraftListTip = 4805;
inline constexpr uint32_t kStrDraftColumnTo = 5408;
inline constexpr uint32_t kStrDraftColumnSubject = 5409;
inline constexpr uint32_t kStrDraftColumnDate = 5410;
// The text comes first here, 8190, and the caption second. The SMTP save error has them the other
// way round, 8015 caption and 8016 text, so code that takes id + 1 for the text would swap the two
// here.
inline constexpr uint32_t kStrDraftNoToText = 8190;
inline constexpr uint32_t kStrDraftNoToCaption = 8191;
inline constexpr uint32_t kStrDeleteDraftQuestion = 49255;
inline constexpr uint32_t kStrDeleteDraftCaption = 49256;
inline constexpr uint32_t kStrOrvekErrorCaption = 8019;
inline constexpr uint32_t kStrWrongPhraseText = 8020;
// One caption is followed by three texts for three causes, 6215 to 6217, the last for causes that
// have no text of their own.
inline constexpr uint32_t kStrSignatureErrorCaption = 6214;
inline constexpr uint32_t kStrSignatureNotFoundText = 6215;
inline constexpr uint32_t kStrSignatureUnreadableText = 6216;
inline constexpr uint32_t kStrSignatureOtherErrorText = 6217;

// The Error Sending dialog.
inline constexpr uint32_t kStrSendErrorTitle = 3053;
inline constexpr uint32_t kSendErrorSignatureText = 4531;
inline constexpr uint32_t kSendErrorServerDownText = 4532;
inline constexpr uint32_t kSendErrorRelayText = 4533;
// Not the number after 4533: 4534 to 4536 are lines of the Read view's text export, so the texts
// of this dialog cannot be reached by counting up from 4531.
inline constexpr uint32_t kSendErrorServerReplyText = 4537;

// Receipts.
inline constexpr uint32_t kReceiptServerErrorCaption = 8180;
inline constexpr uint32_t kReceiptServerErrorText = 8181;
inline constexpr uint32_t kReceiptSendErrorCaption = 8182;
inline constexpr uint32_t kReceiptSendErrorText = 8183;
// One wait caption stands before two texts, certified at 8260 and return at 8261. The next id,
// 8262, is a caption again, so the run must not be read as a list of wait texts.
inline constexpr uint32_t kReceiptWaitCaption = 8259;
inline constexpr uint32_t kCertifiedReceiptWaitText = 8260;
inline constexpr uint32_t kReturnReceiptWaitText = 8261;
inline constexpr uint32_t kCertifiedMailCaption = 8262;
inline constexpr uint32_t kCertifiedMailText = 8263;
inline constexpr uint32_t kReceiptNotRecordedCaption = 8270;
inline constexpr uint32_t kReceiptNotRecordedText = 8271;

// Opening a received message: the open wizard, its refusals and the document's.
inline constexpr uint32_t kStrInvalidFileText = 8006;
inline constexpr uint32_t kStrOpenFaultText = 49960;
inline constexpr uint32_t kStrTamperingText = 8007;
inline constexpr uint32_t kStrSignatureNotHereCaption = 8008;
inline constexpr uint32_t kStrSignatureNotHereText = 8009;
inline constexpr uint32_t kStrSignatureNotActivatedCaption = 8017;
inline constexpr uint32_t kStrSignatureNotActivatedText = 8018;
inline constexpr uint32_t kStrUnreadableFileCaption = 8160;
inline constexpr uint32_t kStrUnreadableFileText = 8161;
inline constexpr uint32_t kStrNotAVantrelFileCaption = 8162;
inline constexpr uint32_t kStrNotAVantrelFileText = 8163;
inline constexpr uint32_t kStrSignatureCodeNotFoundText = 8186;
inline constexpr uint32_t kStrIncorrectCodeCaption = 8187;
inline constexpr uint32_t kStrBetaReleaseText = 5359;
inline constexpr uint32_t kStrOpenTitle = 49184;
inline constexpr uint32_t kStrAllFiles = 49185;
inline constexpr uint32_t kStrOpenFileFilter = 5312;
inline constexpr uint32_t kStrMessageExtension = 5335;
// The address book's wizards: add a contact, import, notify contacts.
inline constexpr uint32_t kStrAddContactTitle = 5525;
// The tab ids do not rise with the names: 49154, 49159, 49156, 49161, 49160, 49163. A step number
// added to 49154 would pick the wrong caption or an id without a name.
inline constexpr uint32_t kStrAddTab = 49154;
// One letter apart from kStrContactsTab, which is 49162 and a different string. The compiler
// accepts either, so the s has to be checked by eye.
inline constexpr uint32_t kStrContactTab = 49159;
inline constexpr uint32_t kStrCheckingTab = 49156;
inline constexpr uint32_t kStrOrvekSignatureTab = 49161;
inline constexpr uint32_t kStrCompleteTab = 49160;
inline constexpr uint32_t kStrBlankTab = 49163;
inline constexpr uint32_t kStrNicknameLabel = 4900;
inline constexpr uint32_t kStrEnterEmailLabel = 4901;
inline constexpr uint32_t kStrEmailExample = 4902;
inline constexpr uint32_t kStrNewNicknameTip = 4809;
inline constexpr uint32_t kStrNewEmailTip = 4810;
inline constexpr uint32_t kStrLookupProgressTip = 4813;
inline constexpr uint32_t kStrMoreTip = 4816;
inline constexpr uint32_t kStrDoneTip = 4817;
inline constexpr uint32_t kStrBadNicknameCaption = 8265;
inline constexpr uint32_t kStrBadNicknameText = 8266;
inline constexpr uint32_t kStrContactDimmed = 49210;
// Three strings have a signature not found in their names: this one, kStrSignatureNotFoundText at
// 6215 and the send step's kStrSignatureNotFoundRow at 6207. They are separate entries, and
// editing one leaves the others unchanged.
inline constexpr uint32_t kStrSignatureNotFound = 49224;
inline constexpr uint32_t kStrImportTitle = 5527;
inline constexpr uint32_t kStrImportTempPrefix = 5515;
inline constexpr uint32_t kStrStartTab = 49164;
inline constexpr uint32_t kStrImportTab = 49165;
inline constexpr uint32_t kStrContactsTab = 49162;
inline constexpr uint32_t kStrImportSourceTip = 4826;
inline constexpr uint32_t kStrImportSourceCsv = 49265;
inline constexpr uint32_t kStrImportSourceEudora = 49266;
inline constexpr uint32_t kStrImportSourceLdif = 49267;
// The source names break off at 49267 and go on here at 49270. A list index cannot be added to the
// first id: index 3, counted from 0, would give 49265 + 3 = 49268, which has no name.
inline constexpr uint32_t kStrImportSourceNetscape = 49270;
inline constexpr uint32_t kStrImportSourcePab = 49271;
inline constexpr uint32_t kStrImportSourceWab = 49272;
inline constexpr uint32_t kStrImportSourceWabListed = 49238;
inline constexpr uint32_t kStrImportEmptyBook = 49260;
inline constexpr uint32_t kStrDuplicateNicknameText = 49282;
inline constexpr uint32_t kStrDuplicateNicknameCaption = 49283;
inline constexpr uint32_t kStrImportBadEmailText = 49286;
inline constexpr uint32_t kStrImportBadEmailCaption = 49287;
inline constexpr uint32_t kStrImportNoCodesMany = 49242;
inline constexpr uint32_t kStrImportAllHaveCodes = 49243;
// One contact and several have sentences of their own, 49244 and 49242, and the case where all
// have codes is a third, 49243. The count has to choose the id; a number cannot simply be put into
// one text.
inline constexpr uint32_t kStrImportNoCodeOne = 49244;
inline constexpr uint32_t kStrImportFailedCaption = 49288;
// The wizard titles run 5525 to 5528; the one missing in this section, 5526, is Add Group, listed
// with the address-book dialogs near the end.
inline constexpr uint32_t kStrNotifyTitle = 5528;
inline constexpr uint32_t kStrUpdatingTab = 5516;
inline constexpr uint32_t kStrNotifyContactsTab = 5517;
inline constexpr uint32_t kStrNotifySelectTab = 5518;
inline constexpr uint32_t kStrNotifySelectContactsTab = 5519;
inline constexpr uint32_t kStrSignTab = 5520;
inline constexpr uint32_t kStrMessageTab = 5521;
inline constexpr uint32_t kStrSendingTab = 5522;
inline constexpr uint32_t kStrSendingBlankTab = 5523;
// The last two notify tabs leave the run 5516 to 5523. The send wizard has completion and summary
// tabs too, at 6104 and 6105, so the Notify in these names must not be dropped.
inline constexpr uint32_t kStrNotifyCompletionTab = 49216;
inline constexpr uint32_t kStrNotifySummaryTab = 49217;
inline constexpr uint32_t kStrInvitationText = 5524;
inline constexpr uint32_t kStrSendOnYourBehalf = 49259;
inline constexpr uint32_t kStrNoConfirmedSignaturesText = 4836;
// The caption lies 19 above its text. The numbers right after the text, 4837 and 4838, are tips
// for the two kinds of draft.
inline constexpr uint32_t kStrNoConfirmedSignaturesCaption = 4855;
// Separate from kStrWrongPhraseText at 8020. To keep the wording of a wrong phrase alike in both
// places, change both entries.
inline constexpr uint32_t kStrNotifyWrongPhraseText = 8184;
inline constexpr uint32_t kStrNotifyWrongPhraseCaption = 8185;
inline constexpr uint32_t kStrSignatureInactiveCaption = 8250;
inline constexpr uint32_t kStrSignatureInactiveText = 8251;
inline constexpr uint32_t kStrSendingCounter = 49229;

// Captions of further wizard tabs, then receipt wording and the heading and tip for the pass
// phrase. The tabs are no run: this one follows the import tabs at 49165, and the next three are
// 49186 to 49188.
inline constexpr uint32_t kStrSelectTab = 49166;
inline constexpr uint32_t kStrAFileTab = 49186;
inline constexpr uint32_t kStrEnterTab = 49187;
inline constexpr uint32_t kStrSignatureTab = 49188;
inline constexpr uint32_t kStrCertifiedVantrel = 5016;
inline constexpr uint32_t kStrReturnReceiptRequested = 5017;
inline constexpr uint32_t kStrSendReceipt = 5018;
inline constexpr uint32_t kStrReceiptOnFirstOpenText = 1214;
inline constexpr uint32_t kStrOpenPassPhraseHeading = 49252;
inline constexpr uint32_t kStrPassPhraseTip = 4840;

// The body of an opened receipt.
inline constexpr uint32_t kStrCertifiedReceiptTitle = 5334;
// The certified title is 5334, but 5335 is kStrMessageExtension, so the two receipt titles are 2
// apart and adding 1 would give a string that is no title.
inline constexpr uint32_t kStrReturnReceiptTitle = 5336;
inline constexpr uint32_t kStrReceiptTo = 5106;
inline constexpr uint32_t kStrReceiptFrom = 5107;
inline constexpr uint32_t kStrReceiptPublicSubject = 5108;
inline constexpr uint32_t kStrReceiptMessageId = 5337;
inline constexpr uint32_t kStrReceiptOpenedOn = 5339;
inline constexpr uint32_t kStrReceiptSentOn = 5340;
// Local comes before GMT here, 5341 and 5342, while the signing time of the Read view has GMT
// first, 5332 and 5333. An offset taken from one pair swaps the labels in the other.
inline constexpr uint32_t kStrReceiptLocal = 5341;
inline constexpr uint32_t kStrReceiptGmt = 5342;
inline constexpr uint32_t kStrReceiptMessageIdNote = 5349;

// Printing: the job's name, the header block's titles and labels.
inline constexpr uint32_t kStrPrintDocumentName = 5104;
inline constexpr uint32_t kStrPrintTitle = 5105;
inline constexpr uint32_t kStrPrintAttachedFiles = 5110;
inline constexpr uint32_t kStrPrintMessage = 5111;
inline constexpr uint32_t kStrPrintCc = 5116;
inline constexpr uint32_t kStrPrintCertifiedMailTitle = 6257;
// Mail is 6257 and copy 6258, but the Read view's banner has the copy first, 5350, and mail at
// 5351. Each place needs its own choice by name.
inline constexpr uint32_t kStrPrintCertifiedCopyTitle = 6258;
inline constexpr uint32_t kStrPrintNoAttachments = 49261;

// The update check's wait window.
inline constexpr uint32_t kStrUpdateWaitCaption = 3051;
// 6003 is also kBitmapLineDone in BitmapIds.h. The two tables are numbered independently, and an
// id passed to the wrong look-up still compiles.
inline constexpr uint32_t kStrUpdateWaitTitle = 6003;
inline constexpr uint32_t kStrUpdateWaitText = 6004;

// The Version Out Of Date dialog.
inline constexpr uint32_t kStrVersionOutOfDateTitle = 3049;
inline constexpr uint32_t kStrCurrentVersionLabel = 5025;
inline constexpr uint32_t kStrLatestVersionLabel = 5026;
inline constexpr uint32_t kStrDownloadLabel = 5030;
inline constexpr uint32_t kStrGoWebsite = 5031;

// The Read view: the signature status, the banner, replies, attachments,
// the text export and the message id.
inline constexpr uint32_t kStrReadNoFileOpenAtStart = 4046;
inline constexpr uint32_t kStrExportReceivedBy = 4534;
inline constexpr uint32_t kStrExportSignedBy = 4535;
inline constexpr uint32_t kStrExportOn = 4536;
inline constexpr uint32_t kStrStatusValidWhenSent = 4712;
inline constexpr uint32_t kStrStatusNotValidWhenSent = 4713;
inline constexpr uint32_t kStrSaveAllTitle = 5313;
inline constexpr uint32_t kStrSaveSelectedTitle = 5314;
inline constexpr uint32_t kStrReplyPrefix = 5315;
inline constexpr uint32_t kStrForwardPrefix = 5316;
inline constexpr uint32_t kStrReadNoFileOpen = 5317;
inline constexpr uint32_t kStrOpenVerb = 5318;
// The status texts lie in four places: 4712 and 4713, 5321 to 5327 from here, 5348 for deleted,
// and 5352 to 5358. A range test for a status text would have to know all four.
inline constexpr uint32_t kStrStatusNoSignature = 5321;
inline constexpr uint32_t kStrStatusInvalidAsOf = 5322;
inline constexpr uint32_t kStrStatusTampered = 5323;
inline constexpr uint32_t kStrStatusReplaced = 5324;
inline constexpr uint32_t kStrStatusCannotConnect = 5325;
inline constexpr uint32_t kStrStatusExpired = 5326;
inline constexpr uint32_t kStrStatusValidAsOf = 5327;
inline constexpr uint32_t kStrExtractFailed = 5328;
inline constexpr uint32_t kStrMessageIdCaption = 5329;
inline constexpr uint32_t kStrSignedByLabel = 5330;
inline constexpr uint32_t kStrSignedOnLabel = 5331;
inline constexpr uint32_t kStrSignedGmt = 5332;
inline constexpr uint32_t kStrSignedLocal = 5333;
inline constexpr uint32_t kStrSignedTime = 5338;
inline constexpr uint32_t kStrMessageIdText = 5343;
inline constexpr uint32_t kStrMessageIdMissing = 5344;
inline constexpr uint32_t kStrOpeningAttachmentCaption = 5345;
inline constexpr uint32_t kStrCannotOpenAttachment = 5346;
inline constexpr uint32_t kStrAttachmentOpenFailed = 49293;
inline constexpr uint32_t kStrQuoteHeader = 5347;
inline constexpr uint32_t kStrStatusDeleted = 5348;
inline constexpr uint32_t kStrBannerCertifiedCopy = 5350;
inline constexpr uint32_t kStrBannerCertifiedMail = 5351;
inline constexpr uint32_t kStrStatusPending = 5352;
inline constexpr uint32_t kStrStatusNotConfirmedYet = 5353;
inline constexpr uint32_t kStrStatusRevoked = 5354;
// Not the same entry as kStrStatusExpired at 5326; the two are told apart only by the Was in the
// name.
inline constexpr uint32_t kStrStatusWasExpired = 5355;
inline constexpr uint32_t kStrStatusDeclined = 5356;
inline constexpr uint32_t kStrStatusNotConfirmedBy = 5357;
inline constexpr uint32_t kStrStatusSuspended = 5358;
inline constexpr uint32_t kStrQuoteSender = 5360;
inline constexpr uint32_t kStrQuoteCc = 5361;
inline constexpr uint32_t kStrReadErrorCaption = 8011;
inline constexpr uint32_t kStrAttachmentSaveError = 8012;
// The largest id in this table. Like all those from 49154 up it is above 32767, so a signed 16-bit
// variable cannot hold it; keep ids in uint32_t on the way to the look-up.
inline constexpr uint32_t kStrApplicationTitle = 57344;

// The send wizard's steps: tab captions, completion rows and hints.
inline constexpr uint32_t kStrSendTab = 6100;
// The captions fill 6100 to 6107, but 6101 and 6102 are listed with the wizard's frame further
// down. One letter separates this name from kStrOptionTab, 49182, of the save-as-draft wizard.
inline constexpr uint32_t kStrOptionsTab = 6103;
inline constexpr uint32_t kStrCompletionTab = 6104;
inline constexpr uint32_t kStrSummaryTab = 6105;
inline constexpr uint32_t kStrSafeTab = 6106;
inline constexpr uint32_t kStrHandoffTab = 6107;
inline constexpr uint32_t kStrNotSent = 6211;
inline constexpr uint32_t kStrSentEncrypted = 6213;
inline constexpr uint32_t kStrMethodSmtp = 6223;
inline constexpr uint32_t kStrMethodRelay = 6224;
inline constexpr uint32_t kStrMethodSafeHandoff = 6225;
// The encrypt-and-send step's lines, rows and messages.
inline constexpr uint32_t kStrSendFetchLine = 6210;
// By number the lines are signing 6202, encrypting 6205, sending 6206 and fetch 6210, while the
// names start with fetch. Sorting or counting by id therefore gives another order than this list.
inline constexpr uint32_t kStrSendSigningLine = 6202;
inline constexpr uint32_t kStrSendEncryptingLine = 6205;
inline constexpr uint32_t kStrSendSendingLine = 6206;
inline constexpr uint32_t kStrSignatureNotFoundRow = 6207;
inline constexpr uint32_t kStrSendFailed = 6209;
inline constexpr uint32_t kStrSendCanceled = 6234;
inline constexpr uint32_t kStrSmtpHostFailed = 6231;
inline constexpr uint32_t kStrRelayFailed = 6230;
inline constexpr uint32_t kStrSignatureFoundRow = 49249;
inline constexpr uint32_t kStrSubjectCcPrefix = 49246;
inline constexpr uint32_t kStrSubjectPrefix = 49257;
inline constexpr uint32_t kStrCancelSendQuestion = 8198;
// In this step a caption is one below its text: 8192 and 8193, 8197 and 8198, 8201 and 8202. The
// caption that goes with 8195, kStrSenderKeyCaption at 8194, is listed with the wizard's frame.
inline constexpr uint32_t kStrCancelSendCaption = 8197;
inline constexpr uint32_t kStrKeyDirectoryUnreachable = 8193;
inline constexpr uint32_t kStrKeyServerCaption = 8192;
inline constexpr uint32_t kStrSenderKeyNotValid = 8195;
inline constexpr uint32_t kStrSendFileOpenError = 8202;
inline constexpr uint32_t kStrFileOpenErrorCaption = 8201;
// The send wizard's frame.
inline constexpr uint32_t kStrSendWizardTitle = 49226;
// The send wizard's own text, next to kStrDraftNotSavedText at 49291 in the drafts section. The
// run 49290 to 49293 is shared with that section and with the Read view's attachment failure.
inline constexpr uint32_t kStrSendDraftNotSaved = 49292;
inline constexpr uint32_t kStrEncryptTab = 6102;
inline constexpr uint32_t kStrAndSendTab = 6101;
inline constexpr uint32_t kStrSenderKeyCaption = 8194;
inline constexpr uint32_t kStrNoRecipients = 49284;
inline constexpr uint32_t kStrNoRecipientsCaption = 49285;
inline constexpr uint32_t kStrUnknownEmailAddress = 6254;
inline constexpr uint32_t kStrPackageNotCreated = 6212;
inline constexpr uint32_t kStrSentStatusColumn = 49220;
inline constexpr uint32_t kStrMethodColumn = 49221;
inline constexpr uint32_t kStrRecipientColumn = 49222;
inline constexpr uint32_t kStrTrackingOnlyTip = 4846;
inline constexpr uint32_t kStrReturnReceiptTip = 4847;
inline constexpr uint32_t kStrSendPhraseTip = 4848;
inline constexpr uint32_t kStrDeliveryHelpTip = 4856;
// Address lists and the address-book dialogs.
inline constexpr uint32_t kStrAddGroupTitle = 5526;
inline constexpr uint32_t kStrSignatureCounter = 49198;
inline constexpr uint32_t kStrUpdateInAddressBook = 49199;
inline constexpr uint32_t kStrUpdateForDrafts = 49200;
inline constexpr uint32_t kStrDistributionList = 49245;
inline constexpr uint32_t kStrLookupListTip = 4806;
inline constexpr uint32_t kStrLookupPromptTip = 4512;
// Compose: Edit Email ID and Attach File List.
inline constexpr uint32_t kStrEmailIdTitle = 750;
inline constexpr uint32_t kStrEmailIdFor = 7050;
inline constexpr uint32_t kStrEmailIdNote = 7053;
inline constexpr uint32_t kStrEmailIdPlaceholder = 9301;
inline constexpr uint32_t kStrEmailIdReadCaption = 8141;
inline constexpr uint32_t kStrEmailIdReadError = 8142;
inline constexpr uint32_t kStrEmailIdWriteCaption = 8143;
// One write caption is followed by four texts, 8144 to 8147. Three are named like
// E_KEY_NOT_ON_MACHINE, E_KEY_READ and E_KEY_WRITE, but those codes have write before read and
// these ids read before write, so a code has to be mapped and not reckoned.
inline constexpr uint32_t kStrEmailIdWriteUnknown = 8144;
inline constexpr uint32_t kStrEmailIdNotOnMachine = 8145;
inline constexpr uint32_t kStrEmailIdKeyRead = 8146;
inline constexpr uint32_t kStrEmailIdKeyWrite = 8147;
inline constexpr uint32_t kStrAttachListTitle = 5012;
inline constexpr uint32_t kStrAttachListFilter = 5210;
inline constexpr uint32_t kStrNotAllFilesFound = 4852;
inline constexpr uint32_t kStrNotAllFilesFoundCaption = 4853;
inline constexpr uint32_t kStrFileNotFound = 4854;

// The drafts store and the save-as-draft wizard.
inline constexpr uint32_t kStrSaveDraftQuestion = 49189;
inline constexpr uint32_t kStrSaveAsDraftCaption = 49190;
inline constexpr uint32_t kStrSaveTab = 49181;
inline constexpr uint32_t kStrOptionTab = 49182;
// The pass-phrase heading exists twice, 49252 for opening a message and this one for saving a
// draft, so each step can word its request for itself.
inline constexpr uint32_t kStrSaveDraftPassPhraseHeading = 49253;
inline constexpr uint32_t kStrDraftPlainTip = 4837;
inline constexpr uint32_t kStrDraftEncryptedTip = 4838;
inline constexpr uint32_t kStrDraftPassPhraseTip = 4845;
inline constexpr uint32_t kStrDraftsFileKeptText = 49290;
inline constexpr uint32_t kStrDraftNotSavedText = 49291;
}  // namespace vantrel
