// The texts the batch must show, as the code-page-932 bytes the controller hands the view.
#pragma once

#include <string>

std::string ExpectedFailureWarning(const std::string& path);
std::string ExpectedFailureCaption();
std::string ExpectedSummary(int dropped, int converted);
