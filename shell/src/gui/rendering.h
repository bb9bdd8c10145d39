#pragma once

namespace quoril {

// Chooses how the web view paints on this machine and display; call after GTK is initialised
// and before WebKit starts any process. Returns true for software painting, which the window
// then asks of its web view.
bool prepare_rendering();

}  // namespace quoril
