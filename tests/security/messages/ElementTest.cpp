// The element engine: wire forms, measure-then-write, the reading rules and
// the server error message.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "security/messages/ElementTags.h"
#include "security/messages/ListItemElement.h"
#include "security/messages/MessageElement.h"
#include "security/messages/NamedListElement.h"
#include "security/messages/ServerErrorMessage.h"
#include "tests/security/messages/HexFixture.h"

namespace vantrel {
namespace {

using test::FromHex;

// A result other than the expected one is recorded without ending the test, so the caller gets the
// bytes either way.
std::vector<uint8_t> Written(const CElementField& element, Result expected = S_OK) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(WriteElement(element, bytes), expected);
    return bytes;
}

TEST(TagTable, EveryTagHasOneKindAndEveryScopeListsATagOnce) {
    std::map<uint16_t, ElementKind> kinds;
    std::set<std::pair<uint16_t, uint16_t>> rows;
    for (const auto& row : ElementFieldTable()) {
        // The insert reports false for a pair already present, so a tag listed twice in one scope
        // fails here. The same tag in two scopes is allowed.
        EXPECT_TRUE(rows.insert({row.scope, row.tag}).second) << row.scope << "/" << row.tag;
        // The map keeps the kind from the tag's first row. A later row that gives the tag another
        // kind leaves that entry alone and fails the comparison.
        auto [it, added] = kinds.emplace(row.tag, row.kind);
        EXPECT_EQ(it->second, row.kind) << row.tag;
    }
    // Every container tag that is a child somewhere has its own rows.
    for (const auto& [tag, kind] : kinds) {
        if (kind == ElementKind::Element) {
            bool hasRows = false;
            for (const auto& row : ElementFieldTable()) {
                hasRows = hasRows || row.scope == tag;
            }
            EXPECT_TRUE(hasRows) << tag;
        }
    }
}

TEST(TagTable, IntegerFieldsHaveOneWidth) {
    EXPECT_EQ(ElementKindOf(kTagAuthSenderStatus), ElementKind::Short);
    EXPECT_EQ(ElementKindOf(kTagAuthRecipientCount), ElementKind::Short);
    EXPECT_EQ(FindElementField(kTagCertificate, kTagCertRevocations)->kind, ElementKind::Bytes);
    // The lookup goes by scope and tag together, and a tag without a row in the given scope yields
    // null.
    EXPECT_EQ(FindElementField(kTagSenderEntry, kTagRecipientStatus), nullptr);
}

// AddChild compares the child's form with the kind the table gives its tag. A short under a
// big-value tag and a text under a short tag are refused, while a tag unknown to the table is
// taken in any case.
TEST(TagTable, ChildrenMustHaveTheFormTheTableGivesTheirTag) {
    CMessageElement box(kTagSenderEntry);
    EXPECT_EQ(box.AddChild(CShortField(kTagSenderKeyId, 1)), E_ELEMENT_STATE);
    EXPECT_EQ(box.AddChild(CStringField(kTagAuthSenderStatus, "1")), E_ELEMENT_STATE);
    EXPECT_EQ(box.AddChild(CBigValueField(kTagSenderKeyId, {})), S_OK);
    EXPECT_EQ(box.AddChild(CShortField(0x7777, 1)), S_OK);  // not in the table
    // The two refused children are not counted: just the big value and the unlisted short were
    // added.
    EXPECT_EQ(box.GetChildCount(), 2u);
}

TEST(Element, EmptyContainerIsTagLengthTwoCountZero) {
    CMessageElement empty(0x1234);
    // Tag and length take 4 bytes and the child count 2. The length field holds 2 because it
    // counts what follows it, the child count included.
    EXPECT_EQ(empty.GetSize(), 6u);
    EXPECT_EQ(Written(empty), FromHex("1234 0002 0000"));
}

TEST(Element, RootMeasuresFourteenPlusChildrenAndRefusesOneByteLess) {
    CMessageElement root(0, kMsgDownloadSiteResponse);
    CShortField a(7, 0x0102);
    CStringField b(8, "site");
    ASSERT_EQ(root.AddChild(a), S_OK);
    ASSERT_EQ(root.AddChild(b), S_OK);
    const size_t size = root.GetSize();
    EXPECT_EQ(size, 14u + a.GetSize() + b.GetSize());
    // A short leaf is 4 bytes of header and 2 of value, and the text leaf 4 and 4, so the root
    // comes to 28 bytes.
    EXPECT_EQ(size, 14u + 6u + 8u);

    // One byte too few, 27 for 28. The cursor's total goes on counting past the end of the buffer,
    // so a write that fails for lack of room still tells the caller the size needed.
    std::vector<uint8_t> buffer(size - 1, 0xEE);
    WriteCursor shortOut(buffer);
    EXPECT_EQ(root.Write(shortOut), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(shortOut.total, size);

    std::vector<uint8_t> full(size);
    WriteCursor out(full);
    ASSERT_EQ(root.Write(out), S_OK);
    EXPECT_EQ(out.total, size);
    EXPECT_EQ(out.remaining, 0u);
    // From byte 8 on come the message type (0x0640), the version 1 and the child count 2, then the
    // two children in the order they were added. The first eight bytes are not compared.
    EXPECT_EQ(std::vector<uint8_t>(full.begin() + 8, full.end()),
              FromHex("0640 0001 0002  0007 0002 0102  0008 0004 73697465"));
}

TEST(Element, ShortWriteLeavesNothingOfThePieceThatDidNotFit) {
    CMessageElement box(0x0101);
    ASSERT_EQ(box.AddChild(CStringField(0x0202, "abcdef")), S_OK);
    ASSERT_EQ(box.AddChild(CShortField(0x0303, 9)), S_OK);
    // Room for the header, the count and the short leaf, not the text.
    std::vector<uint8_t> buffer(6 + 6, 0xEE);
    WriteCursor out(buffer);
    EXPECT_EQ(box.Write(out), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(out.total, box.GetSize());
    // Header and count fill 6 of the 12 bytes. The text leaf needs 10, so not even its tag is
    // written, and the short leaf after it is left out too although its 6 bytes would fit. The
    // length field already holds the full 18: 2 for the count, 10 and 6 for the leaves.
    EXPECT_EQ(buffer, FromHex("0101 0012 0002 EEEE EEEE EEEE"));
}

// The value is seconds * 1000 + milliseconds as eight big-endian bytes. The product has to be
// formed in 64 bits: 3,000,000,000 seconds and 999 ms give 3,000,000,000,999, far beyond 32 bits.
// Reading splits the number again into the same two parts.
TEST(Element, TimeIsMillisecondsSince1970) {
    struct Case {
        uint32_t seconds;
        uint16_t millis;
        const char* hex;
    };
    const Case cases[] = {
        {1000000, 250, "0000 0000 3B9A CAFA"},  // 1,000,000,250
        {0, 0, "0000 0000 0000 0000"},
        {3000000000u, 999, "0000 02BA 7DEF 33E7"},  // after 2038
    };
    for (const auto& c : cases) {
        CTimeField time(0x0909, c.seconds, c.millis);
        std::vector<uint8_t> bytes = Written(time);
        std::vector<uint8_t> expected = FromHex(std::string("0909 0008 ") + c.hex);
        EXPECT_EQ(bytes, expected) << c.seconds;
        CTimeField back;
        ReadCursor in(bytes);
        ASSERT_EQ(back.Read(in), S_OK);
        EXPECT_EQ(back.Seconds(), c.seconds);
        EXPECT_EQ(back.Milliseconds(), c.millis);
    }
}

TEST(Element, ZeroLengthTextIsWrittenAndReadBack) {
    CStringField empty;
    ASSERT_EQ(empty.SetData(0x0FAB, "", 0), S_OK);
    EXPECT_EQ(Written(empty), FromHex("0FAB 0000"));
    // A null pointer is accepted as long as the length is 0. With a positive length it is refused,
    // as is a negative length with a valid pointer.
    EXPECT_EQ(empty.SetData(0x0FAB, nullptr, 0), S_OK);
    EXPECT_EQ(empty.SetData(0x0FAB, nullptr, 3), E_ELEMENT_STATE);
    EXPECT_EQ(empty.SetData(0x0FAB, "x", -1), E_ELEMENT_STATE);

    CListItemElement item;
    ASSERT_EQ(item.Set("", 5, 1), S_OK);
    ASSERT_EQ(item.BuildChildren(), S_OK);
    std::vector<uint8_t> bytes = Written(item);
    // The item's tag, length and child count take the first 6 bytes, so the text leaf is the four
    // bytes after them: a header with length 0 and no value.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 10), FromHex("0FAB 0000"));
    CListItemElement back;
    // The reader starts out with another text and a time of 0, so the empty text and the 5 seconds
    // below must come from the read.
    ASSERT_EQ(back.Set("old", 0, 0), S_OK);
    ASSERT_EQ(ReadElement(back, bytes), S_OK);
    EXPECT_EQ(back.GetText(), "");
    EXPECT_EQ(back.GetSeconds(), 5u);
}

TEST(Element, LeafLongerThanTheLengthFieldIsRefused) {
    // 0x10000 is one more than a 16-bit length can hold. The buffer has room to spare, so the
    // refusal is about the length field and not about space.
    CStringField big(0x0202, std::string(0x10000, 'x'));
    std::vector<uint8_t> buffer(0x10010);
    WriteCursor out(buffer);
    EXPECT_EQ(big.Write(out), E_ELEMENT_LENGTH);
    // The total still grows by the leaf's full size, but the remaining space is unchanged: the
    // check comes before anything is put into the buffer.
    EXPECT_EQ(out.total, 4u + 0x10000u);
    EXPECT_EQ(out.remaining, buffer.size());

    CStringField largest(0x0202, std::string(0xFFFF, 'x'));
    EXPECT_EQ(Written(largest).size(), 4u + 0xFFFFu);

    // A container whose children do not fit its length field either.
    CMessageElement box(0x0101);
    // Each leaf fits its own length field, but together with the count they make 2 + 65524 + 36 =
    // 65562 bytes, more than the 65535 the container's field can state. The buffer is as large as
    // GetSize asks, so space is not the reason here either.
    ASSERT_EQ(box.AddChild(CStringField(0x0202, std::string(0xFFF0, 'y'))), S_OK);
    ASSERT_EQ(box.AddChild(CStringField(0x0203, std::string(0x20, 'z'))), S_OK);
    std::vector<uint8_t> boxBuffer(box.GetSize());
    WriteCursor boxOut(boxBuffer);
    EXPECT_EQ(box.Write(boxOut), E_ELEMENT_LENGTH);
}

// Set stores the values without making children of them. Until BuildChildren has run, Write
// returns a state error and does not put out an element that lacks its fields.
TEST(Element, RecordsRefuseToBeWrittenBeforeBuildChildren) {
    CListItemElement item;
    ASSERT_EQ(item.Set("a", 0, 0), S_OK);
    std::vector<uint8_t> buffer(64);
    WriteCursor out(buffer);
    EXPECT_EQ(item.Write(out), E_ELEMENT_STATE);
    ASSERT_EQ(item.BuildChildren(), S_OK);
    WriteCursor again(buffer);
    EXPECT_EQ(item.Write(again), S_OK);
}

TEST(Element, UnknownTagsAreSkipped) {
    // 4010 with an unknown tag before, between and after its fields.
    const auto bytes = FromHex(
        "0FAA 0032 0006"
        " 7777 0003 AABBCC"
        " 0FAB 0003 616263"
        " 0FA0 0006 0000 0000 0000"  // a tag known elsewhere, not inside 4010
        " 0FAC 0004 0000 0010"
        " 7778 0000"
        " 0FAD 0008 0000 0000 0000 07D0");
    // The child count of 6 includes the three tags this reader does not use. Each is passed over
    // by its own length, which may be 0, and a skipped tag is no error.
    CListItemElement item;
    ASSERT_EQ(ReadElement(item, bytes), S_OK);
    EXPECT_EQ(item.GetText(), "abc");
    EXPECT_EQ(item.GetFlags(), 16);
    // 0x07D0 is 2000 milliseconds, read as 2 seconds.
    EXPECT_EQ(item.GetSeconds(), 2u);
}

TEST(Element, KnownLeafOfTheWrongLengthIsSkippedAndReadingGoesOn) {
    // 4001 (u16) arrives with length 4; the name after it is still read.
    const auto bytes = FromHex(
        "0FA0 0011 0002"
        " 0FA1 0004 0000 0005"
        " 0FA3 0003 616263");
    CNamedListElement list;
    // The leaf is passed over by the 4 bytes it states and not by the 2 its type has, so the next
    // tag is found where it starts. The error is still returned at the end, which means that
    // fields can be filled in although the read failed.
    EXPECT_EQ(ReadElement(list, bytes), E_ELEMENT_LENGTH);
    EXPECT_EQ(list.GetListValue(), 0);
    ASSERT_TRUE(list.GetName().has_value());
    EXPECT_EQ(*list.GetName(), "abc");
}

TEST(Element, ShortBufferYields87) {
    // The item states 16 bytes after its header but 15 follow: the count, the text leaf of 7, and
    // a flags leaf with 2 of its 4 value bytes.
    const auto bytes = FromHex("0FAA 0010 0003 0FAB 0003 616263 0FAC 0004 0000");
    CListItemElement item;
    EXPECT_EQ(ReadElement(item, bytes), ERROR_INVALID_PARAMETER);
    CListItemElement none;
    // The tag is there but its length is missing.
    EXPECT_EQ(ReadElement(none, FromHex("0FAA")), ERROR_INVALID_PARAMETER);
    // A root needs 14 bytes before its children, and 6 are given.
    CMessageElement root(0, kMsgDownloadSiteResponse);
    EXPECT_EQ(ReadElement(root, FromHex("0000 0000 0000")), ERROR_INVALID_PARAMETER);
}

TEST(Element, ChildReadsStopAtTheChildsLength) {
    // An item whose length covers only its text claims three children; the
    // flags and time that follow lie outside it and must not become its own.
    const auto bytes = FromHex(
        "0FA0 0023 0003"
        " 0FAA 0009 0003 0FAB 0003 616263"
        " 0FAC 0004 0000 0010"
        " 0FAD 0008 0000 0000 0000 07D0");
    // The list's own count of 3 covers the item and the two leaves behind it. Those tags have no
    // meaning directly inside a list, so the list skips them.
    CNamedListElement list;
    EXPECT_NE(ReadElement(list, bytes), S_OK);
    // The item stays in the list with what was read before the failure. A caller has to go by the
    // result and not by the count.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->GetText(), "abc");
    EXPECT_EQ(list.GetAt(0)->GetFlags(), 0);
    EXPECT_EQ(list.GetAt(0)->GetSeconds(), 0u);
}

TEST(Element, ChildMustUseUpItsLength) {
    // The item claims one child but its length holds two.
    const auto bytes = FromHex(
        "0FA0 0017 0001"
        " 0FAA 0011 0001 0FAB 0003 616263 0FAC 0004 0000 0010");
    CNamedListElement list;
    // After the one claimed child, 8 of the item's 17 bytes are left over. The flags leaf in them
    // is not read, and the leftover is reported as a length error.
    EXPECT_EQ(ReadElement(list, bytes), E_ELEMENT_LENGTH);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->GetFlags(), 0);

    // The outermost element is bounded by its own length in the same way.
    CListItemElement item;
    // A count of 0 with a length of 9 leaves the 7 bytes of the text leaf unused, so the text
    // stays empty.
    EXPECT_EQ(ReadElement(item, FromHex("0FAA 0009 0000 0FAB 0003 616263")), E_ELEMENT_LENGTH);
    EXPECT_EQ(item.GetText(), "");
}

// A reader of one message never reads another: a reply of another type or
// version is refused before its body is read, while a server error is a
// server error to every reader.
TEST(Element, RootReaderTakesOnlyItsOwnTypeAndVersion) {
    CMessageElement sent(0, kMsgDownloadSiteResponse);
    ASSERT_EQ(sent.AddChild(CStringField(kTagDownloadSite, "https://example.org/")), S_OK);
    const std::vector<uint8_t> bytes = Written(sent);
    struct Case {
        const char* name;
        uint16_t type;
        uint16_t version;
        Result expected;
    };
    const Case cases[] = {
        {"its own", kMsgDownloadSiteResponse, 1, S_OK},
        {"another type", kMsgSignatureStatusResponse, 1, E_ELEMENT_STATE},
        {"the request", kMsgDownloadSiteRequest, 1, E_ELEMENT_STATE},
        {"another version", kMsgDownloadSiteResponse, 2, E_ELEMENT_STATE},
        {"version 0", kMsgDownloadSiteResponse, 0, E_ELEMENT_STATE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto received = bytes;
        // Type and version are overwritten in place at bytes 8 and 10. Lengths, child count and
        // body stay valid, so the outcome depends on these two fields alone.
        PutUint16BE(received.data() + 8, c.type);
        PutUint16BE(received.data() + 10, c.version);
        CMessageElement reader(0, kMsgDownloadSiteResponse);
        EXPECT_EQ(ReadElement(reader, received), c.expected);
        // The generic reader takes whatever came and says what it was.
        CMessageElement any;
        EXPECT_EQ(ReadElement(any, received), S_OK);
        EXPECT_EQ(any.GetMessageType(), c.type);
        EXPECT_EQ(any.GetVersion(), c.version);
    }
}

TEST(ServerError, ReplyOfType2000KeepsCodeAndText) {
    struct Case {
        uint16_t code;
        const char* text;  // null: no 2002 field
        const char* shown;
    };
    // Code 1 shows the text by itself. The other codes here are added in brackets, padded with
    // spaces to four places: 7 becomes three spaces and a 7, while 12345 takes five places and is
    // not cut. Without a text field the text part is empty and the space before the bracket
    // remains.
    const Case cases[] = {
        {1, "Try later", "Try later"},
        {7, "Key not registered", "Key not registered (   7)"},
        {12345, "x", "x (12345)"},
        {7, nullptr, " (   7)"},
    };
    for (const auto& c : cases) {
        CMessageElement reply(0, kMsgKeyLookupResponse);
        reply.AddChild(CShortField(kTagErrorCode, c.code));
        if (c.text != nullptr) {
            reply.AddChild(CStringField(kTagErrorText, c.text));
        }
        std::vector<uint8_t> bytes = Written(reply);
        // 0x07D0 goes in as two big-endian bytes. The reader below expects a key lookup response,
        // yet it takes this type as a server error and not as a wrong message.
        bytes[8] = 0x07;  // the type: 2000
        bytes[9] = 0xD0;
        CMessageElement response(0, kMsgKeyLookupResponse);
        EXPECT_EQ(ReadElement(response, bytes), E_SERVICE_ERROR_REPLY);
        EXPECT_TRUE(response.HasServerError());
        EXPECT_EQ(response.GetErrorCode(), c.code);
        std::string shown;
        ASSERT_EQ(response.GetErrorText(&shown), S_OK);
        EXPECT_EQ(shown, c.shown);
    }
    CMessageElement none(0, kMsgKeyLookupResponse);
    // A message that holds no server error has no text to give, and the call fails even with a
    // null output pointer.
    EXPECT_EQ(none.GetErrorText(nullptr), E_FAIL);
}

TEST(ServerError, FixtureIsReadAndWrittenAgain) {
    const auto fixture = test::LoadHexFixture("server_error.hex");
    CMessageElement response(0, kMsgDownloadSiteResponse);
    EXPECT_EQ(ReadElement(response, fixture), E_SERVICE_ERROR_REPLY);
    std::string shown;
    ASSERT_EQ(response.GetErrorText(&shown), S_OK);
    EXPECT_EQ(shown, "Key not registered (   7)");

    // A successful read clears the error of an earlier one.
    CMessageElement ok(0, kMsgDownloadSiteResponse);
    ok.AddChild(CStringField(kTagDownloadSite, "x"));
    EXPECT_EQ(ReadElement(response, Written(ok)), S_OK);
    EXPECT_FALSE(response.HasServerError());

    CServerErrorMessage error;
    error.SetError(7, "Key not registered");
    // SetError just stores the code and text; they become children here, before the write.
    ASSERT_EQ(error.BuildChildren(), S_OK);
    const auto bytes = Written(error);
    // The sizes must agree first, so that the two ranges from byte 8 to the end cover the same
    // fields. The first eight bytes are left out of the comparison.
    ASSERT_EQ(bytes.size(), fixture.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()),
              std::vector<uint8_t>(fixture.begin() + 8, fixture.end()));
}

TEST(Element, ChildrenAreClonesOwnedByTheElement) {
    CMessageElement box(0x0101);
    CStringField text(0x0202, "one");
    ASSERT_EQ(box.AddChild(text), S_OK);
    // Changes the caller's own field after it was added. The child keeps "one" because AddChild
    // took a clone.
    text.SetData(0x0202, "two", 3);
    CMessageElement copy(box);
    // Emptying the source after the copy shows that the copy has children of its own and does not
    // share them.
    box.Clear();
    ASSERT_EQ(copy.GetChildCount(), 1u);
    EXPECT_EQ(static_cast<const CStringField*>(copy.GetChild(0))->Data(), "one");
    EXPECT_EQ(copy.GetChild(1), nullptr);

    CMessageElement target(0x0303);
    ASSERT_EQ(target.CopyFrom(copy), S_OK);
    // CopyFrom takes over the source's tag as well as its children, so 0x0303 is replaced.
    EXPECT_EQ(target.GetTag(), 0x0101);
    EXPECT_EQ(Written(target), Written(copy));
}

}  // namespace
}  // namespace vantrel
