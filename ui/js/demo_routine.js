// Demo back end, the background routine's and the updates' side: the boot facts, the release
// check and the installer hand-over, answering as the host does, with the cases a test picks.

/** What tests may change: `offer` is the check's answer; the rest are off until set. */
export function routineState() {
  return {
    offer: { available: true, current: '1.0.0', version: '1.1.0', notes: 'Mejoras en la limpieza y en el bloqueo de anuncios.', date: '2025-03-01' },
    // Messages the next checks or installs fail with.
    checkError: null,
    installError: null,
    // How long a check, and the download and check of an install, take (so their states show).
    checkMs: 0,
    installMs: 0,
    // Replaces the boot_info answer (a logon start with its ready time).
    boot: null,
  };
}

/** `win` is the demo's window model ({ hidden, minimized }). */
export function createRoutineDemo(rs, win, now) {
  return {
    check() {
      return new Promise((resolve, reject) => {
        setTimeout(() => (rs.checkError ? reject(new Error(rs.checkError)) : resolve({ ...rs.offer })), rs.checkMs);
      });
    },
    install(a) {
      // As the host: an automatic install never starts while the window is on screen.
      if (a.auto === true && !win.hidden && !win.minimized) throw new Error('en_uso');
      return new Promise((resolve, reject) => {
        setTimeout(() => (rs.installError ? reject(new Error(rs.installError)) : resolve({ ok: true })), rs.installMs);
      });
    },
    bootInfo() {
      return rs.boot ? { ...rs.boot } : { launchedAtLogin: false, appStartMs: now(), readyMs: null, timedOut: false };
    },
  };
}
