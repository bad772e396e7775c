// GLIMRA.DOC, the sysop's guide (docs/GLIMRA.DOC), built into glimra-bbs so
// that `init` puts a copy beside the sample's GLIMRA.CFG.
#pragma once

extern const char glimra_doc_text[];
