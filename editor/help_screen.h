// The editor's help screen on the text console.
#pragma once

// Shows the 24 help lines and returns after one key.
void ShowHelp();
