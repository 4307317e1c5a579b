// The one set of throwaway keys of the signature tests, made on first use.

#pragma once

#include "testsupport/OpenPgpTestKeys.h"

const OpenPgpTestKeys &Keys();
