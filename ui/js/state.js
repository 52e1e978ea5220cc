// The page's in-memory state: one object, read and changed by every module, never copied.

import { BUILT_IN_VERSION } from './deploy.js';

/** `cfg` is the master copy of the settings document; the rest lives only as long as the page. */
export const state = {
  cfg: {},
  /** One entry per task in flight (a screen disables its buttons while its entry is set). */
  busy: {},
  /** Data read since the page was loaded: scan results, lists, selections. */
  cache: {},
  /** Id of the screen on show. */
  view: 'inicio',
  /** The host's facts from `app_info`; only the built-in version until it answers. */
  info: { version: BUILT_IN_VERSION },
  /** The link screen replaces the shell while open: { fromSettings, order, dni, error, busy }. */
  link: null,
  winMax: false,
  healthFailAt: 0,
};
