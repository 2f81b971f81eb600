// The program's About box (its lines are messages 2084 to 2096).
#pragma once

// Shows the About box until it is closed.
void ShowAbout();
