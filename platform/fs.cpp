/*
 * Starts the core on the linked back end's services and gives each failure reason a constant name.
 */
#include "platform/fs.h"

const FileServices* fileServices = &platformFileServices;

const char16_t* FsErrorName(FsError reason) {
  switch (reason) {
    case FsError::None: return u"None";
    case FsError::Exists: return u"Exists";
    case FsError::NotFound: return u"NotFound";
    case FsError::NoSpace: return u"NoSpace";
    case FsError::ReadOnly: return u"ReadOnly";
    case FsError::PathTooLong: return u"PathTooLong";
    case FsError::Gone: return u"Gone";
    case FsError::Other: return u"Other";
  }
  // Reached when reason holds no declared enumerator.
  return u"Unknown";
}
