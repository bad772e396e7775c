// One Glimra per BBS: a second run on the same BBS main directory, from
// another Glimra directory, through another drive mapping or a link, is
// refused before it opens a BBS data file.
#pragma once

// In the BBS main directory: locks it for this run, or ends the program
// with a line naming the run that holds it (its Glimra directory and process
// when the host tells). Nothing of the BBS has been touched yet.
void refuse_second_run_on_bbs();
