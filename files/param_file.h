// The parameter file ("p" and "g") and the help viewer ("?").
#pragma once

void SaveParams();
void LoadParams();
void ShowHelp();
