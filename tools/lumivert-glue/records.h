// lumivert-glue records: the settings records inside an installer.
#pragma once

#include <vector>

int PrintRecords(const std::vector<const char*>& args);
