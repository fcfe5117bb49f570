#include "editor11.h"

void TForm1::CompileClick() {}
void TForm1::LaunchClick() {}
void TForm1::howtouseClick() {}
void TForm1::helpcodeClick() {}
