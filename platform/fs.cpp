#include "platform/fs.h"

const FileServices* fileServices = &platformFileServices;
