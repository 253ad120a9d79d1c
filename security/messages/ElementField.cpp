/*
 * Measures a field by running Write on a cursor without room.
 */
#include "security/messages/ElementField.h"

namespace vantrel {

size_t CElementField::GetSize() const {
    WriteCursor measure;
    (void)Write(measure);
    return measure.total;
}

}  // namespace vantrel
