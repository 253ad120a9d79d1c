// What a message record asks of the document that holds it: the draft
// operations of the drafts store. The document implements it; a record
// without one answers the draft calls as the record's own rules say.
#pragma once

#include "foundation/ResultCodes.h"

namespace vantrel {

class CMessageRecord;

class RecordDocument {
public:
    virtual ~RecordDocument() = default;
    virtual Result LoadDraft(CMessageRecord& record) = 0;
    virtual Result SaveDraft(CMessageRecord& record, bool encrypted) = 0;
    virtual Result DeleteDraft(CMessageRecord& record) = 0;
};

}  // namespace vantrel
