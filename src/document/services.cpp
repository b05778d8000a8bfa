// The registry of upper-layer services (see services.h).
#include "document/services.h"

namespace {
DocServices gServices;
}

DocServices& DocServicesGet() { return gServices; }
void DocServicesInstall(const DocServices& services) { gServices = services; }
