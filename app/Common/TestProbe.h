#pragma once

// A read-only view of the program's windows for the journey tests, which drive the real program
// through its X display as a user does and need to know where its controls are. It exists only
// when the environment variable KAVEL_TEST_PROBE names a socket path (a folder of the user's
// own); without it nothing is made. The probe listens there (user access only) and answers one
// query a connection, then closes it:
//   "tree\n"      every visible top-level window with its visible widgets, as JSON;
//   "tree all\n"  the same with hidden widgets of those windows too;
//   "input\n"     "releases N": the pointer button releases the program's windows have had;
//   "shown TEXT\n" "shown N": how often a label came to show the text (painted with it after
//                 showing another or none);
//   "ping\n"      "pong".
// A query reads widget state only: it never changes it.

class QObject;

// Makes the probe as a child of the application when KAVEL_TEST_PROBE is set.
void InstallTestProbe(QObject* application);
