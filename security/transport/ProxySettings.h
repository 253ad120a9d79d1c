// Server settings of the current user: a server, its port and a user name and
// password, under "Software\Orvek\" + name. The credentials are never stored
// in clear: they are sealed with the transport key and kept as base64 text
// in the value "Data". CProxySettings is the one instance the program uses,
// HKCU "Software\Orvek\Proxy"; the HTTP clients read it before every post.
#pragma once

#include <string>
#include <string_view>

#include "foundation/settings/RegistryAccess.h"

namespace vantrel {

inline constexpr std::string_view kProxySettingsName = "Proxy";
inline constexpr std::string_view kServerValue = "Server";
inline constexpr std::string_view kPortValue = "Port";
inline constexpr std::string_view kCredentialsValue = "Data";
// User name and password together must stay below this many bytes.
inline constexpr size_t kMaxCredentialsLength = 250;

class CServerSettings {
public:
    CServerSettings(RegistryRoot root, std::string_view name);
    virtual ~CServerSettings();

    // True when credentials, server and port were all read; else false with
    // port = 0 (what was read before the failure keeps its value). The first
    // failure stops the rest, so without readable credentials no server is
    // read either.
    bool GetSettings(std::string* server, int* port, std::string* user,
                     std::string* password) const;
    // Credentials, then server, then port; the first failure stops the rest,
    // so nothing of the server is stored when the credentials are refused.
    bool SetSettings(const std::string* server, int port, const std::string* user,
                     const std::string* password);

    // False (both emptied) when "Data" is missing, does not decode or unseal,
    // or its record is damaged (a length that is not a number or runs past
    // the end).
    bool ReadCredentials(std::string* user, std::string* password) const;
    // False, storing nothing, when user and password together are
    // kMaxCredentialsLength bytes or more.
    bool WriteCredentials(const std::string* user, const std::string* password);

    const std::string& KeyPath() const { return keyPath_; }

private:
    CRegistryAccess registry_;
    std::string user_;
    std::string password_;
    std::string keyPath_;
    RegistryRoot root_;
};

class CProxySettings : public CServerSettings {
public:
    CProxySettings();
};

// The credentials record before sealing: 8 filler bytes, then "%3d%s%3d%s"
// of the user name's length, the user name, the password's length and the
// password. Exposed for the tests of damaged records.
std::string BuildCredentialsRecord(std::string_view user, std::string_view password);
// False for a record whose lengths are not numbers or run past its end.
bool ParseCredentialsRecord(std::string_view record, std::string& user, std::string& password);

}  // namespace vantrel
