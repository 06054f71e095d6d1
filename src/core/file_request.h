// The file layer's read-ahead requests.
#pragma once

// Cancels every pending read-ahead request.
void file_request_flush();
