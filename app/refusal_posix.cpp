#include "refusal.h"

#include <cstdio>

void showRefusal(const QString &text)
{
    std::fputs(qUtf8Printable(text), stderr);
}
