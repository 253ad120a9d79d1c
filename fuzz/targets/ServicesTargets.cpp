// The relay's reading of a posted mail: its "qel-" headers and the SMTP data
// text it carries; the SafeHandoff pick-up's reading of a mail and of the
// ids and codes its pages are asked for.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "fuzz/FuzzFixture.h"
#include "fuzz/FuzzTargets.h"
#include "services/Handoff.h"
#include "services/MailRelay.h"
#include "services/Mailboxes.h"
#include "services/ServiceState.h"

namespace vantrel::fuzz {
namespace {

// The mailboxes and the relay stay null until the state has been opened, because both are built
// from the same folder after that.
struct Relay {
    services::CServiceState state;
    std::unique_ptr<services::CMailboxes> mailboxes;
    std::unique_ptr<services::CMailRelay> relay;
};

// A relay over a fresh state that has issued no approval: no post can be
// accepted.
Relay* TheRelay() {
    // The initialiser runs on the first call and its result serves every later input, so the state
    // is opened once per process. The object is never deleted, so its destructors do not run at
    // exit.
    static Relay* relay = [] {
        auto* made = new Relay;
        const std::filesystem::path folder = FixtureRoot() / "relay";
        // With an error code passed, create_directories reports a failure there instead of
        // throwing. The code is not examined; the check of Open decides whether the fixture is
        // usable.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!made->state.Open(folder)) {
            Broken("the relay's state does not open");
        }
        made->mailboxes = std::make_unique<services::CMailboxes>(folder);
        made->relay = std::make_unique<services::CMailRelay>(made->state, *made->mailboxes);
        return made;
    }();
    return relay;
}

// The input: "name: value" lines, an empty line, then the body.
void RunRelayRequest(std::span<const uint8_t> data) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // std::less<> lets the look-up below search by string_view without building a string. Names
    // are compared byte for byte, so case matters.
    std::map<std::string, std::string, std::less<>> headers;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(pos, end - pos);
        // Without a final line feed pos ends one beyond the size: "a: b" has size 4 and leaves pos
        // at 5. The loop condition and the body's own test both allow for that.
        pos = end + 1;
        // pos has already moved past the empty line, so the body starts directly behind it. If no
        // empty line comes, the body is empty.
        if (line.empty() || line == "\r") {
            break;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        // Strips leading spaces and one trailing carriage return: "a:  b\r" gives the name "a" and
        // the value "b". Other white space stays in the value.
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        if (!value.empty() && value.back() == '\r') {
            value.remove_suffix(1);
        }
        // A repeated name overwrites the earlier value, so the last one counts.
        headers[std::string(line.substr(0, colon))] = std::string(value);
    }
    // substr throws when its start lies beyond the size, hence the test before it.
    const std::string_view body = pos < text.size() ? text.substr(pos) : std::string_view();
    const auto header = [&](std::string_view name) {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    };
    const services::RelayAnswer answer = TheRelay()->relay->Handle(header, body);
    if (answer.status == 200) {
        Broken("the relay accepted a mail that no look-up approved");
    }
    // Called directly on the body, so the unstuffing is exercised even when the relay refuses the
    // request over its headers. Unstuffing takes characters away, so a result longer than the
    // input is an error.
    const auto message = services::UnstuffMessage(body);
    if (message && message->size() > body.size()) {
        Broken("an unstuffed message longer than its data");
    }
}

std::vector<Bytes> RelayRequestSeeds() {
    const std::string headers =
        "qel-rcpt-to: bob@example.org\r\n"
        "qel-mail-from: ann@example.org\r\n"
        "qel-subject: Quarterly report\r\n"
        "qel-auth-approval-num: 0123456789abcdef0123456789abcdef\r\n"
        "qel-auth-pub-key: 00112233445566778899aabbccddeeff\r\n"
        "qel-auth-validity-from: 1766102400\r\n"
        "qel-auth-validity-to: 1797638400\r\n"
        "qel-message-id: fedcba9876543210fedcba9876543210\r\n"
        "qel-auth-sender-sig: 0011\r\n"
        "\r\n";
    std::vector<Bytes> seeds;
    // The bodies cover a dot-stuffed line with a proper end line, data that stops without the end
    // line, and the end line alone.
    for (const char* body :
         {"Subject: x\r\n\r\n..dotted\r\nline\r\n.\r\n", "no end line\r\n", ".\r\n"}) {
        const std::string seed = headers + body;
        seeds.emplace_back(seed.begin(), seed.end());
    }
    return seeds;
}

struct Pickup {
    services::CServiceState state;
    std::unique_ptr<services::CMailboxes> mailboxes;
    std::unique_ptr<services::CHandoffService> handoff;
};

// A pick-up with its mailbox key over a fresh state that holds no message
// and knows no sender: no mail can be held.
Pickup* ThePickup() {
    static Pickup* pickup = [] {
        auto* made = new Pickup;
        const std::filesystem::path folder = FixtureRoot() / "pickup";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // The order counts: the key is provisioned into an opened state, and the || skips that
        // step when Open has failed.
        if (!made->state.Open(folder) || services::ProvisionHandoff(made->state) != 0) {
            Broken("the pick-up's state cannot be made");
        }
        made->mailboxes = std::make_unique<services::CMailboxes>(folder);
        // The callback returns a constant, so what it supplies to the service does not vary
        // between runs and a failing input can be repeated.
        made->handoff = std::make_unique<services::CHandoffService>(
            made->state, *made->mailboxes, folder, [] { return 1766102400u; });
        return made;
    }();
    return pickup;
}

// The input: a line with an id, a line with a code, then a mail.
void RunHandoffMail(std::span<const uint8_t> data) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // find gives npos when there is no line feed, and each min brings that back to the text's
    // size, so the substr calls stay in range. "ab\ncd\nmail" gives first 2, second 5, and so the
    // id "ab", the code "cd" and the rest "mail". Without a line feed the whole text is the id,
    // and code and mail are empty.
    const size_t first = std::min(text.find('\n'), text.size());
    const size_t second = std::min(text.find('\n', std::min(first + 1, text.size())), text.size());
    const std::string_view id = text.substr(0, first);
    const std::string_view code =
        text.substr(std::min(first + 1, text.size()), second - std::min(first + 1, text.size()));
    const std::string_view mail = text.substr(std::min(second + 1, text.size()));
    Pickup* pickup = ThePickup();
    if (pickup->handoff->IngestMail(mail).accepted) {
        Broken("the pick-up held a mail no registered sender signed");
    }
    // The initialiser list makes all three calls before the first status is tested. With nothing
    // held, each must answer 404 whatever the id and code contain.
    for (const services::PickupAnswer& answer :
         {pickup->handoff->Form(id), pickup->handoff->Open(id, code),
          pickup->handoff->Download(id, code, code)}) {
        if (answer.status != 404) {
            Broken("a page answered for a message that is not held");
        }
    }
    // substr shortens to what is there, so a brief or empty mail is fine as an argument. Even then
    // the resulting name must not be empty.
    const std::string name = services::PlainFileName(mail.substr(0, 300));
    if (name.empty() || name.find_first_of("/\\\"\r\n") != std::string::npos) {
        Broken("a plain file name with a path, a quote or a line break");
    }
}

std::vector<Bytes> HandoffMailSeeds() {
    std::vector<Bytes> seeds;
    // The first seed has an id, a code and a multipart mail with a base64 attachment; the second
    // has a path-like id, an empty code and a mail without parts.
    for (const char* seed :
         {"0123456789abcdef0123456789abcdef\nABCDEFGHJK\nFrom: a@example.org\r\n"
          "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n\r\n--b\r\n"
          "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
          "filename=\"x.qel\"\r\n\r\naGVsbG8gd29ybGQ=\r\n--b--\r\n",
          "..\n\nFrom: a@example.org\r\n\r\nno parts\r\n"}) {
        const std::string text(seed);
        seeds.emplace_back(text.begin(), text.end());
    }
    return seeds;
}

}  // namespace

void AddServicesTargets(std::vector<FuzzTarget>& out) {
    out.push_back({"relay_request", RunRelayRequest, RelayRequestSeeds});
    out.push_back({"handoff_mail", RunHandoffMail, HandoffMailSeeds});
}

}  // namespace vantrel::fuzz
