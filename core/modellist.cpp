/*
 * Holds the program's single model list, which starts out empty.
 */
#include "modellist.h"

std::vector<ModelGroup> modelList;
