// The control socket's connection loop (one call per accepted connection).
#pragma once

namespace devsim::core {

void serve_control_connection(int fd);

}  // namespace devsim::core
