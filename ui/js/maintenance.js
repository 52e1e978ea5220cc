// The one-click maintenance on the home panel: a health reading and a junk scan, the user's own
// junk cleaned one category per call, a look at the startup programs, and a new reading for the
// new score. It never asks for permission and never empties the Recycle Bin; it only points at
// what is left. The run goes on while the user visits other screens.

import { state } from './state.js';
import { save } from './host.js';
import { rerenderIf, go } from './shell.js';
import { toast } from './dialogs.js';
import { updateTray } from './tray.js';
import { refreshHealth } from './health.js';
import { computeScore, recordScore } from './score.js';
import { esc } from './format.js';
import { icon } from './icons.js';
import { scanJunk, cleanUserJunk } from './screens/free_space.js';
import { loadStartup } from './screens/startup_programs.js';
import {
  STEP_PAUSE_MS, newMaint, beginStep, finishSub, endStep, advance, pctWidth, pctLabel, cleanTargets, junkAfterClean, freedBy, heavyOn,
  recordMaintCleaning, maintPhase, maintCaption, maintRows, barLabel, maintFootRight, maintSuggestions,
} from './maintenance_model.js';

const HOME = 'inicio';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const totalNow = () => {
  const s = computeScore(state.cfg.health, state.cfg);
  return s ? s.total : null;
};

class MaintFailure extends Error {}

/** A host rejection ends the run; a script's own failure is data and the run goes on. */
function mustAnswer(r) {
  if (r && r.rejected === true) throw new MaintFailure(r.error || 'error');
  return r;
}

async function endOf(m) {
  endStep(m);
  await sleep(STEP_PAUSE_MS);
}

function begin(m, step, n) {
  beginStep(m, step, n);
  rerenderIf(HOME);
  startFrames();
}

/** Starts a maintenance unless one is running; answers the run (the same one on a second click). */
export function runMaint() {
  const cur = state.busy.maintState;
  if (cur && cur.running) return cur.done;
  const before = totalNow();
  const m = newMaint();
  state.busy.maintState = m;
  m.done = (async () => {
    try {
      begin(m, 'scan', 2);
      await refreshHealth(true);
      finishSub(m);
      const scan = mustAnswer(await scanJunk());
      finishSub(m);
      await endOf(m);

      const ids = cleanTargets(scan);
      begin(m, 'clean', Math.max(1, ids.length));
      let freed = 0;
      for (const id of ids) {
        freed += freedBy(mustAnswer(await cleanUserJunk([id])));
        finishSub(m);
      }
      await endOf(m);
      const left = junkAfterClean(scan, freed);
      if (left.junkLeft !== null) state.cfg.junkLeft = left.junkLeft;
      recordMaintCleaning(state.cfg, freed);
      // The free-space screen measures again instead of showing what was just cleaned.
      if (ids.length) delete state.cache.scan;

      begin(m, 'startup', 1);
      const list = mustAnswer(await loadStartup());
      await endOf(m);

      begin(m, 'final', 2);
      await refreshHealth(true);
      finishSub(m);
      state.cfg.lastMaint = Date.now();
      recordScore(state.cfg);
      save();
      updateTray();
      await endOf(m);

      m.result = {
        freed,
        heavyOn: heavyOn(list.items),
        adminBytes: left.adminBytes,
        browsersOpen: Array.isArray(scan.browsersOpen) ? scan.browsersOpen : [],
        scoreBefore: before,
        scoreAfter: totalNow(),
      };
    } catch (e) {
      console.warn(`maintenance: ${(e && e.message) || e}`);
      toast(`No se pudo completar el mantenimiento: ${esc((e && e.message) || String(e))}`, 4500);
      // Without a result the card looks as it did before the run.
      if (state.busy.maintState === m) delete state.busy.maintState;
    } finally {
      m.running = false;
      rerenderIf(HOME);
    }
  })();
  return m.done;
}

// ---- the bar between real events: one frame loop while a run lasts

// The run whose bar the loop moves; a new run starts its own loop even if the old one has not
// seen its end yet.
let frameRun = null;

function paintProgress(m) {
  const fill = document.getElementById('maint-fill');
  if (fill) fill.style.width = pctWidth(m.pct);
  const bar = document.getElementById('maint-bar');
  if (bar) bar.setAttribute('aria-valuenow', String(Math.floor(m.pct)));
  for (const el of document.querySelectorAll('[data-maint-pct]')) el.textContent = pctLabel(m.pct);
}

function startFrames() {
  const m = state.busy.maintState;
  if (!m || !m.running || frameRun === m) return;
  frameRun = m;
  let last = performance.now();
  const frame = (t) => {
    if (frameRun !== m || !m.running) {
      if (frameRun === m) frameRun = null;
      return;
    }
    advance(m, (t - last) / 1000);
    last = t;
    paintProgress(m);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

// ---- what the home panel draws from it

function textHtml(parts) {
  return parts.map((p) => (typeof p === 'string' ? esc(p) : `<b>${esc(p.b)}</b>`)).join('');
}

function markHtml(row, m) {
  switch (row.mark) {
    case 'done':
      return `<span class="m-mark m-done" role="img" aria-label="Hecho">${icon('check', 14)}</span>`;
    case 'warn':
      return '<span class="m-mark m-warn" role="img" aria-label="Para revisar">!</span>';
    case 'now':
      return '<span class="m-mark"><span class="spin m-spin" aria-hidden="true"></span></span>';
    case 'later':
      return `<span class="step-n m-later">${row.num}</span>`;
    default:
      return `<span class="step-n">${row.num}</span>`;
  }
}

function rowHtml(row, m) {
  let right = '';
  if (row.mark === 'now') right = `<span class="m-pct" data-maint-pct>${pctLabel(m.pct)}</span>`;
  else if (row.go) right = `<button type="button" class="link m-go" data-go="${row.go.page}">${esc(row.go.label)}</button>`;
  return `<li class="ms-${row.mark}" data-step="${row.num}">${markHtml(row, m)}<span class="m-txt">${textHtml(row.text)}</span>${right}</li>`;
}

/** The list and the big button area of the score card. */
export function maintCardHtml() {
  const m = state.busy.maintState;
  const phase = maintPhase(m);
  const rows = maintRows(m).map((r) => rowHtml(r, m)).join('');
  let big;
  if (phase === 'running') {
    big = `<div class="maint-bar" id="maint-bar" role="progressbar" aria-label="Progreso del mantenimiento" aria-valuemin="0" aria-valuemax="100" aria-valuenow="${Math.floor(m.pct)}"><i id="maint-fill" style="width:${pctWidth(m.pct)}"></i><span class="mb-lbl">${esc(barLabel(m)[0])}<b data-maint-pct>${pctLabel(m.pct)}</b></span></div>`;
  } else if (phase === 'after') {
    big = '<button type="button" class="btn green big wide" data-act="share">Compartir resultado</button>';
  } else {
    big = '<button type="button" class="btn primary big wide" data-act="maint">Mantenimiento en 1 clic</button>';
  }
  return `<div class="maint" data-phase="${phase}"><div class="sec-label${phase === 'after' ? ' c-ok' : ''}">${maintCaption(m)}</div><ol class="maint-list">${rows}</ol>${big}</div>`;
}

/** The right end of the score card's footer. */
export function maintFootHtml() {
  const f = maintFootRight(state.busy.maintState, state.cfg);
  return f.link ? `<button type="button" class="link" data-act="maintDone">${f.link}</button>` : `<span>${esc(f.text)}</span>`;
}

/** The suggestions box under the score detail; empty unless a finished run has something to say. */
export function maintSuggestionsHtml() {
  const list = maintSuggestions(state.busy.maintState);
  if (!list.length) return '';
  const items = list
    .map((s) => `<li data-sugg="${s.id}"><div class="row-txt"><b>${esc(s.title)}</b><span>${esc(s.text)}</span></div>${s.button ? `<button type="button" class="btn ghost sm" data-act="maintSee">${s.button}</button>` : ''}</li>`)
    .join('');
  return `<section class="card maint-sugg" aria-labelledby="maint-sugg-h"><h3 id="maint-sugg-h">Para que ande todavía mejor</h3><ul class="rows">${items}</ul></section>`;
}

/** Called after each drawing of the home panel: a running bar keeps moving. */
export function maintDrawn() {
  startFrames();
}

/** The home panel's handlers for the maintenance's buttons. */
export const maintActions = {
  maint() {
    runMaint();
  },
  maintDone() {
    if (maintPhase(state.busy.maintState) === 'after') delete state.busy.maintState;
    rerenderIf(HOME);
  },
  maintSee() {
    if (maintPhase(state.busy.maintState) === 'after') delete state.busy.maintState;
    go('limpieza');
  },
};
