// Start-up and first-run rules on the settings document.

const HOUR_MS = 3600000;

/**
 * Records which version is running. Returns true when the document changed (the caller sends it
 * without waiting). A version seen for the first time after another one marks the update, and
 * whether it was the automatic install started from the previous version less than an hour ago.
 */
export function recordVersion(cfg, version, now) {
  if (!version || cfg.lastRunVersion === version) return false;
  const prev = cfg.lastRunVersion;
  if (prev) {
    cfg.updatedTo = version;
    cfg.updatedAt = now;
    cfg.updatedAuto = cfg.autoUpdFrom === prev && Number.isFinite(cfg.autoUpdAt) && now - cfg.autoUpdAt < HOUR_MS;
  }
  cfg.lastRunVersion = version;
  return true;
}

/** Defaults of a first use; settings the user already chose are kept. */
export function firstRunDefaults(cfg, now) {
  if (!cfg.installedAt) cfg.installedAt = now;
  // The first maintenance reminder should come a month after installing, not at once.
  if (!cfg.lastMaint) cfg.lastMaint = now;
  for (const k of ['autostart', 'reminders', 'autoPerf']) {
    if (cfg[k] === undefined || cfg[k] === null) cfg[k] = true;
  }
  return cfg;
}
