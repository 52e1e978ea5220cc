// "Optimizar": Windows' performance mode and the fastest power plan, switched on and back. The
// copy of how the machine was is taken by the first activation and kept until a revert succeeds,
// so going back always lands where the user started.

import { state } from '../state.js';
import { inv, ps, save, errText } from '../host.js';
import { rerenderIf } from '../shell.js';
import { toast } from '../dialogs.js';
import { esc } from '../format.js';
import { icon } from '../icons.js';
import { SITE_LABEL } from '../deploy.js';
import { TOAST, wantedPowerMode, isLaptop, storedScheme, revertArgs, failureOf, applyOptimized, applyReverted, heroModel, whatItDoes } from '../optimize_model.js';

const VIEW = 'optim';

async function readPower() {
  try {
    const p = await inv('power_state');
    state.cache.power = p && typeof p === 'object' ? p : null;
  } catch {
    // Unknown until the next reading; an older one stays.
    if (state.cache.power === undefined) state.cache.power = null;
  }
}

/** Reads the power state, then asks for the plan the mode wants now. Errors are ignored. */
export async function applyPowerNow() {
  await readPower();
  const mode = wantedPowerMode(state.cfg, state.cache.power);
  await inv('power_apply', { mode, original: storedScheme(state.cfg) }).catch(() => {});
}

export async function doOptimize() {
  if (state.busy.optim) return;
  state.busy.optim = 'on';
  rerenderIf(VIEW);
  let r;
  try {
    r = await ps('optimize', { on: true });
  } catch (e) {
    r = { ok: false, error: errText(e) };
  }
  const fail = failureOf(r);
  if (fail) {
    toast(`${TOAST.onFail}${esc(fail)}`);
  } else {
    applyOptimized(state.cfg, r, Date.now());
    save();
    await applyPowerNow();
    toast(TOAST.on);
  }
  delete state.busy.optim;
  rerenderIf(VIEW);
}

export async function doRevert() {
  if (state.busy.optim) return;
  state.busy.optim = 'off';
  rerenderIf(VIEW);
  let r;
  try {
    r = await ps('optimize', revertArgs(state.cfg));
  } catch (e) {
    r = { ok: false, error: errText(e) };
  }
  const fail = failureOf(r);
  if (fail) {
    // The copy and the mode stay, so that a later attempt still knows how the machine was.
    toast(`${TOAST.offFail}${esc(fail)}`);
  } else {
    const scheme = applyReverted(state.cfg);
    save();
    await inv('power_apply', { mode: 'normal', original: scheme }).catch(() => {});
    toast(TOAST.off);
  }
  delete state.busy.optim;
  rerenderIf(VIEW);
}

let powerReading = false;

/** The first drawing reads the power state once; later ones use the cached answer. */
function ensurePower() {
  if (state.cache.power !== undefined || powerReading) return;
  powerReading = true;
  readPower().then(() => {
    powerReading = false;
    rerenderIf(VIEW);
  });
}

function heroHtml(h) {
  if (h.kind === 'busy') {
    return `<section class="card op-hero" aria-busy="true"><span class="spin" aria-hidden="true"></span><div class="op-hero-txt"><h2>${h.title}</h2><p>${h.text}</p></div></section>`;
  }
  if (h.kind === 'on') {
    return `<section class="card op-hero"><span class="ico-box op-badge t-ok" aria-hidden="true">${icon('check', 26)}</span><div class="op-hero-txt"><h2>${h.title}</h2><p>${h.text}</p></div><button type="button" class="btn ghost" data-act="revert">${h.button}</button></section>`;
  }
  return `<section class="card op-hero"><span class="ico-box op-badge t-accent" aria-hidden="true">${icon('optim', 26)}</span><div class="op-hero-txt"><h2>${h.title}</h2><p>${h.text}</p></div><button type="button" class="btn primary big" data-act="optimize">${h.button}</button></section>`;
}

export function draw(col) {
  ensurePower();
  const { cfg } = state;
  const laptop = isLaptop(state.cache.power, cfg.health);
  const busy = state.busy.optim;
  const hero = heroModel({ busy, optimizado: cfg.optimizado === true, laptop, autoPerf: cfg.autoPerf });
  const cards = whatItDoes(laptop)
    .map((c) => `<div class="card op-card"><span class="op-lbl">${c.label}</span><b>${c.value}</b><span>${c.text}</span></div>`)
    .join('');
  const auto = laptop
    ? `<section class="card action-row op-auto"><div class="a-txt"><b id="op-auto-t">Rendimiento automático</b><span>Enchufada va al máximo; con batería vuelve sola a tu plan. Si lo apagás, queda al máximo siempre (gasta más batería).</span></div>
<button type="button" class="switch" role="switch" aria-checked="${cfg.autoPerf !== false}" aria-labelledby="op-auto-t" data-act="auto"></button></section>`
    : '';
  col.innerHTML = `<header class="page-head op-head"><h1>Optimizar</h1><p class="sub">Ajustes de Windows para que ande más ágil. Nada raro: son las mismas opciones de Windows.</p></header>
${heroHtml(hero)}
<div class="sec-label">Qué hace</div>
<div class="op-cards">${cards}</div>
${auto}
<div class="notice" role="note"><span class="n-ico" aria-hidden="true">ℹ</span><p>Antes de cambiar nada guardamos cómo tenías todo. <b>Volver al modo normal</b> lo deja exactamente igual. Algunos detalles (animaciones de la barra, sombras de íconos) terminan de verse al cerrar sesión.</p></div>
<footer class="foot-line"><span>Reversible · no borra nada</span><span>Vorquel · ${SITE_LABEL}</span></footer>`;

  return {
    actions: {
      optimize() {
        doOptimize();
      },
      revert() {
        doRevert();
      },
      // The automatic setting stands apart from the switch of the mode: it stays usable meanwhile,
      // and a switch that ends later applies the plan from the setting as it is then.
      auto(el) {
        state.cfg.autoPerf = el.getAttribute('aria-checked') !== 'true';
        save();
        rerenderIf(VIEW);
        if (state.cfg.optimizado === true) applyPowerNow();
      },
    },
  };
}
