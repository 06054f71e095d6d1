// The file access layer fills this in; until then nothing is ever read ahead.
#include "core/file_request.h"

void file_request_flush() {}
