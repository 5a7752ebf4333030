// The settings file the program reads when a benchmark starts it as a whole process.
#pragma once

#include <QString>
#include <string>

class TestCluster;

// Writes the cluster's login role into `folder`/verolita.ini, private to the user; its path.
std::string writeProgramSettings(const QString& folder, const TestCluster& cluster);
