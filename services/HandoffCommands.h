// The "handoff" commands of vantrel-services:
//
//   handoff ingest MAILFILE          takes one mail that came by SMTP; prints
//                                    "held ID RECIPIENT" for each held message
//   handoff list                     one line per held message: id, recipient,
//                                    expiry (seconds), "held", "picked up" or "locked"
//   handoff fetch ID CODE --out DIR  the pick-up as a recipient makes it: the
//                                    attachments into DIR, the body on stdout
//
// Exit codes: 0; 1 refused or failed; 3 wrong code; 4 locked; 5 the hold
// time is over (wiped); 6 no such message.
#pragma once

#include <string>
#include <vector>

#include "services/Handoff.h"

namespace vantrel::services {

inline constexpr int kHandoffUsage = 2;

int RunHandoffCommand(CHandoffService& handoff, const std::vector<std::string>& args);

}  // namespace vantrel::services
