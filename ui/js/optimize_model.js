// "Optimizar" without the DOM: which power plan the page asks for, what the hero card and the six
// cards say, and what a switch on or off does to the settings document. The host's power watcher
// applies the same plan rule every 20 s; the page's own call covers the moment of a change.

export const TOAST = Object.freeze({
  on: 'Listo: tu PC quedó optimizada.',
  onFail: 'No se pudo optimizar: ',
  off: 'Volvió todo a como estaba.',
  offFail: 'No se pudo volver atrás: ',
});

const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * "max" while the mode is on, unless a laptop with automatic switching runs on battery. An
 * unknown power state (no reading, or a failed one) counts as plugged in, as the host counts it.
 */
export function wantedPowerMode(cfg, power) {
  if (!cfg || cfg.optimizado !== true) return 'normal';
  const p = isObj(power) ? power : {};
  return p.hasBattery !== true || cfg.autoPerf === false || p.ac !== false ? 'max' : 'normal';
}

/** A battery reported by the host, or the stored health reading's word for it. */
export function isLaptop(power, health) {
  if (isObj(power) && power.hasBattery === true) return true;
  return !!(isObj(health) && isObj(health.pc) && health.pc.isLaptop === true);
}

/**
 * The plan to return to: `powerScheme` of the stored copy when it is text, else null. The host
 * refuses any other kind of `original`, which would lose the switch back to the user's plan.
 */
export function storedScheme(cfg) {
  const b = cfg && cfg.optBackup;
  return isObj(b) && typeof b.powerScheme === 'string' ? b.powerScheme : null;
}

/** The stored copy as the script takes it: the object, or null when none (or no object) is kept. */
export function revertArgs(cfg) {
  const b = cfg && cfg.optBackup;
  return { on: false, backup: isObj(b) ? b : null };
}

/** A result without `ok` true is a failure; its text, else "sin respuesta". */
export function failureOf(r) {
  if (r && r.ok === true) return null;
  return (r && typeof r.error === 'string' && r.error) || 'sin respuesta';
}

/**
 * After a successful activation. The first copy is kept for good: a later activation returns a
 * copy of the optimised machine, which must never replace how it was before.
 */
export function applyOptimized(cfg, result, now) {
  if (!isObj(cfg.optBackup) && isObj(result && result.backup)) cfg.optBackup = result.backup;
  cfg.optimizado = true;
  cfg.lastMaint = now;
  if (!isObj(cfg.stats)) cfg.stats = {};
  cfg.stats.optimizedAt = now;
}

/** After a successful revert: the mode is off, the copy is gone; answers the plan to return to. */
export function applyReverted(cfg) {
  const scheme = storedScheme(cfg);
  cfg.optimizado = false;
  delete cfg.optBackup;
  return scheme;
}

/** The hero card: while switching, when on, or the invitation. */
export function heroModel({ busy, optimizado, laptop, autoPerf }) {
  if (busy === 'on' || busy === 'off') {
    return { kind: 'busy', title: busy === 'on' ? 'Optimizando tu PC…' : 'Volviendo al modo normal…', text: 'Tarda unos segundos.' };
  }
  if (optimizado) {
    let text = 'Máximo rendimiento activado.';
    if (laptop) text = autoPerf !== false ? 'Máximo rendimiento cuando está enchufada.' : 'Máximo rendimiento siempre.';
    return { kind: 'on', title: 'Tu PC está optimizada', text, button: 'Volver al modo normal' };
  }
  return {
    kind: 'off',
    title: 'Optimizá tu PC',
    text: 'Más rápida con un solo clic. Abajo ves exactamente qué cambia. Lo podés volver atrás cuando quieras.',
    button: '⚡ Optimizar ahora',
  };
}

/** "Qué hace": label, value and text of the six cards. */
export function whatItDoes(laptop) {
  return [
    ['🪶 Efectos livianos', 'Solo 3 efectos', 'Quedan: contenido al arrastrar ventanas, miniaturas y letras suavizadas. El resto se apaga.'],
    ['⚡ Rendimiento', laptop ? 'Al máximo, enchufada' : 'Al máximo', laptop ? 'Con batería vuelve solo a tu plan de siempre.' : 'Plan de energía de alto rendimiento.'],
    ['🧊 Sin transparencias', 'Barra e Inicio sólidos', 'Menos carga para la placa de video.'],
    ['🚀 Menús rápidos', 'Abren al instante', 'Sin la espera que trae Windows.'],
    ['🔕 Sin sugerencias', 'Menos publicidad', 'Windows deja de instalar apps promocionadas.'],
    ['🪟 Sin vista previa', 'Escritorio más ágil', 'Pasar por la esquina de la barra ya no hace transparentes las ventanas.'],
  ].map(([label, value, text]) => ({ label, value, text }));
}
