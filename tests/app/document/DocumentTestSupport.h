// What the sender and receipt tests share: the SMTP server (aiosmtpd, one
// per test program), identities registered with the services stand-in, a
// built package and a look-up for it, and a scripted relay question.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/OpenIdentification.h"
#include "app/seams/AskRelayPort.h"
#include "app/seams/OpenWizardPort.h"
#include "security/crypto/KeyInfo.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/keystore/PassPhraseSource.h"

namespace vantrel::test {

inline constexpr char kTestPassPhrase[] = "correct horse battery";

// The SMTP server of this program: recipients whose address starts with
// "refused" get 550; every mail taken is written, parsed, as <n>.json.
class SmtpSink {
public:
    SmtpSink();
    ~SmtpSink();
    int Port() const { return m_port; }
    // The mails taken so far for `recipient` (their JSON texts).
    std::vector<std::string> MailsFor(const std::string& recipient) const;

private:
    std::filesystem::path m_out;
    int m_port = 0;
    int m_pid = -1;
    int m_stdin = -1;
};
SmtpSink& Smtp();

// A unique address per call, so tests never meet in the services' state.
std::string FreshAddress(const std::string& name);

// A key file for `address`, unlocked once with the test pass phrase (the
// cached key then signs), registered with the services.
CPrivateKeyInfo MakeIdentity(const std::string& address, bool registered = true);
// Makes `address` the identity whose key the own-key operations use.
void UseOwnIdentity(const std::string& address);

// A package built from a small record; a recorded temporary file.
std::string BuildTestPackage(const std::string& from, const std::string& to);

// A signed look-up from `sender` to `recipients` for the package file.
Result RunLookup(CKeyLookupTransaction& lookup, const std::string& sender,
                 const std::vector<std::string>& recipients, const std::string& packagePath);

// The relay mails stored for `recipient` by the services stand-in.
size_t RelayMailCount(const std::string& recipient);

// A relay question answered from a script; records what was asked.
class ScriptedRelayPort : public AskRelayPort {
public:
    explicit ScriptedRelayPort(RelayAnswer answer) : m_answer(answer) {
        m_previous = SetAskRelayPort(this);
    }
    ~ScriptedRelayPort() override { SetAskRelayPort(m_previous); }
    RelayAnswer AskRelay(const RelayQuestion& question, const std::atomic<bool>*) override {
        asked.push_back(question);
        return m_answer;
    }
    std::vector<RelayQuestion> asked;

private:
    RelayAnswer m_answer;
    AskRelayPort* m_previous = nullptr;
};

// The pass-phrase prompt with the test pass phrase typed.
class TypedPhrase : public IPassPhrasePrompt {
public:
    std::string PassPhraseText() const override { return kTestPassPhrase; }
};

// The open wizard without its windows: the received file identified and
// opened with the own key.
class LogicWizard : public OpenWizardPort {
public:
    bool ChooseMessageFile(NoticeOwner, std::string*) override { return false; }
    bool RunOpenWizard(NoticeOwner, const std::string& path, OpenWizardAnswer* answer) override {
        COpenIdentification id;
        if (ReceiptTypeForResult(id.Identify(path)) < 0)
            return false;
        if (id.OpenWithOwnKey(&answer->decryptedFile) != 0)
            return false;
        answer->ownAddress = id.Address();
        answer->kind = id.AnsweredType(true);
        return true;
    }
};

}  // namespace vantrel::test
