// The applet host's services from the program (installed at start-up).
#pragma once

void AppletShellInstall();
