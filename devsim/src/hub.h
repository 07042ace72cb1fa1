// The IPC hub server's connection loop (one call per accepted connection).
#pragma once

namespace devsim::core {

void serve_hub_connection(int fd);

}  // namespace devsim::core
